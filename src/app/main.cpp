#include "app/LauncherRun.h"
#include "platform/single_instance.h"
#include "platform/startup_signals.h"

#include <cstdio>

int main() {
  using namespace zarn;
  ignoreBrokenPipeSignal();

  // 1. One launcher per session: a second start says so and leaves.
  SingleInstanceGuard guard;
  if (guard.acquire() == SingleInstanceGuard::Outcome::AlreadyRunning) {
    std::fputs(kAlreadyRunningMessage, stderr);
    return 0;
  }
  return runLauncher(LauncherAppOptions{}, guard);
}
