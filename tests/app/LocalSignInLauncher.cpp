// The launcher with its sign-in pointed at a local provider on 127.0.0.1, whose port is the one argument: how
// the window tests reach the signed-in screens without Google's servers. Everything else is the real entry.
#include "app/LauncherRun.h"
#include "platform/single_instance.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  using namespace zarn;
  if (argc != 2) {
    std::fputs("usage: local-signin-launcher PROVIDER_PORT\n", stderr);
    return 2;
  }
  SingleInstanceGuard guard;
  if (guard.acquire() == SingleInstanceGuard::Outcome::AlreadyRunning) {
    std::fputs(kAlreadyRunningMessage, stderr);
    return 0;
  }
  const int port = std::atoi(argv[1]);
  LauncherAppOptions options;
  options.signInEndpoints = {"https://127.0.0.1:" + std::string(argv[1]), "127.0.0.1", port, "127.0.0.1", port};
  return runLauncher(options, guard);
}
