#pragma once

#include "platform/single_instance.h"
#include "ui/LauncherApp.h"

namespace zarn {

/// The launcher after its single-instance guard: builds the application with `options` before the window, opens
/// the window, runs the frame loop until the window closes, lets `guard` go once the window is gone and tears
/// the application down in order. The process's exit code.
int runLauncher(const LauncherAppOptions& options, SingleInstanceGuard& guard);

} // namespace zarn
