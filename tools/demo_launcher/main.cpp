// The demo build of the launcher: the same application and window as the product, with its launcher folder and
// sign-in endpoints given on the command line so that it talks to the local development provider. The demo
// runner (zarn-demo) starts it; the product executable keeps the real endpoints and reads no arguments.
// Usage: zarn-demo-launcher --folder DIR --authorization-origin http://127.0.0.1:N --provider-port M

#include "app/LauncherRun.h"
#include "platform/single_instance.h"
#include "platform/startup_signals.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: zarn-demo-launcher --folder DIR --authorization-origin ORIGIN --provider-port PORT\n"
    "  --folder                the launcher folder: launcher_config.json, font, picture, installed editor\n"
    "  --authorization-origin  scheme and authority of the provider's authorization page\n"
    "  --provider-port         port of the provider's token and user-information endpoints on 127.0.0.1\n";
constexpr const char* kProviderHost = "127.0.0.1";

bool parseArguments(int argc, char** argv, zarn::LauncherAppOptions& options) {
  int providerPort = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--folder") {
      options.launcherFolder = value;
    } else if (flag == "--authorization-origin") {
      options.signInEndpoints.authorizationOrigin = value;
    } else if (flag == "--provider-port") {
      providerPort = std::atoi(value.c_str());
    } else {
      return false;
    }
  }
  options.signInEndpoints.tokenHost = kProviderHost;
  options.signInEndpoints.tokenPort = providerPort;
  options.signInEndpoints.userInfoHost = kProviderHost;
  options.signInEndpoints.userInfoPort = providerPort;
  return argc % 2 == 1 && !options.launcherFolder.empty() && providerPort > 0 && providerPort <= 65535;
}

} // namespace

int main(int argc, char** argv) {
  zarn::ignoreBrokenPipeSignal();
  zarn::LauncherAppOptions options;
  options.launcherFolder.clear();
  if (!parseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  zarn::SingleInstanceGuard guard;
  if (guard.acquire() == zarn::SingleInstanceGuard::Outcome::AlreadyRunning) {
    std::fputs(zarn::kAlreadyRunningMessage, stderr);
    return 0;
  }
  return zarn::runLauncher(options, guard);
}
