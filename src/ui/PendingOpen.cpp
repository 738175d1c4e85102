#include "ui/LauncherApp.h"

namespace zarn {

// Opening a project that waits for the editor installation comes with the project actions; until then no
// project is ever left waiting.
void LauncherApp::continuePendingOpen() {}

} // namespace zarn
