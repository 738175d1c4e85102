#pragma once

#include "ui/LauncherApp.h"

namespace zarn {

/// The whole run of the launcher: the single-instance guard, the application, the window and its frame loop, and
/// the orderly teardown. Returns the process exit code. The product passes the default options; the demo build
/// points them at its own folder and local sign-in provider.
int runLauncher(LauncherAppOptions options);

} // namespace zarn
