#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"

namespace zarn {

void LauncherApp::drawInstallsPage() { drawPageFrame("Installs"); }

} // namespace zarn
