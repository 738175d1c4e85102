#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"

namespace zarn {

void LauncherApp::drawDownloadsPage() { drawPageFrame("Downloads"); }

} // namespace zarn
