#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"

namespace zarn {

void LauncherApp::drawProjectsPage() { drawPageFrame("Projects"); }

} // namespace zarn
