#include "ui/LauncherApp.h"

namespace zarn {

// The new-project and "Cannot open project" modals come with the project actions; until then nothing requests
// them.
void LauncherApp::drawModals() {}

} // namespace zarn
