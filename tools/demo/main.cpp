// zarn-demo: the whole launcher on one machine. It starts the development identity provider and update server on
// 127.0.0.1, writes a demo configuration into the demo folder, and runs the demo build of the launcher against
// them until the window is closed, Ctrl+C or a hang-up; then it stops everything it started.
// Usage: zarn-demo [--folder DIR] [--stand-in-browser] [--fail-download | --hold-download]

#include "demo/DemoFolder.h"
#include "demo/FileLock.h"
#include "demo/ForegroundChild.h"
#include "devtls/ThrowawayCa.h"
#include "identity_provider/IdentityProvider.h"
#include "identity_provider/ProviderCrypto.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "platform/startup_signals.h"
#include "update_server/PackageBuilder.h"
#include "update_server/UpdateServer.h"

#include <cstdio>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

constexpr const char* kUsage =
    "usage: zarn-demo [--folder DIR] [--stand-in-browser] [--fail-download | --hold-download]\n"
    "  --folder            where the demo keeps everything (default: ~/.local/share/zarn-launcher-demo);\n"
    "                      a second run reuses it, delete it to start afresh\n"
    "  --stand-in-browser  approve the sign-in without a browser, even where one exists\n"
    "  --fail-download     the update server fails every download of the editor package\n"
    "  --hold-download     the update server sends the start of each download of the package, then holds it\n"
    "                      until the demo gets SIGUSR1 (a minute at most, then the download fails), to watch the\n"
    "                      Installs page at work; each SIGUSR1 lets go the downloads under way, later ones are\n"
    "                      held again\n";
constexpr const char* kEditorVersion = "1.0.0";
constexpr const char* kEditorRecordVariable = "ZARN_STAND_IN_EDITOR_RECORD";

struct Arguments {
  fs::path folder = demo::defaultDemoFolder();
  bool standInBrowser = false;
  bool failDownload = false;
  bool holdDownload = false;
};

bool parseArguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--stand-in-browser") {
      arguments.standInBrowser = true;
    } else if (flag == "--fail-download") {
      arguments.failDownload = true;
    } else if (flag == "--hold-download") {
      arguments.holdDownload = true;
    } else if (flag == "--folder" && i + 1 < argc) {
      arguments.folder = argv[++i];
    } else {
      return false;
    }
  }
  std::error_code ec;
  arguments.folder = fs::absolute(arguments.folder, ec);
  return !ec && !arguments.folder.empty() && !(arguments.failDownload && arguments.holdDownload);
}

/// The CA and server certificate of an earlier run, or fresh ones.
bool prepareTls(const demo::DemoFolder& folder, devtls::TlsFiles& tls, std::string& error) {
  tls = {folder.tls / "ca.pem", folder.tls / "server.pem", folder.tls / "server-key.pem"};
  std::error_code ec;
  if (fs::exists(tls.caCertificate, ec) && fs::exists(tls.serverCertificate, ec) && fs::exists(tls.serverKey, ec)) {
    // Folders of earlier versions left the key readable by all.
    fs::permissions(tls.serverKey, fs::perms::owner_read | fs::perms::owner_write, ec);
    return true;
  }
  return devtls::createThrowawayCa(folder.tls, tls, error);
}

/// The stand-in editor as an encrypted editor package, the way a real update server offers the editor.
bool buildEditorPackage(const demo::DemoFolder& folder, updateserver::PublishedPackage& package, std::string& error) {
  const fs::path files = folder.server / "editor-files";
  std::error_code ec;
  fs::remove_all(files, ec);
  fs::create_directories(files, ec);
  fs::copy_file(ZARN_STAND_IN_EDITOR, files / fs::path(ZARN_STAND_IN_EDITOR).filename(), ec);
  if (ec) {
    error = "cannot copy the stand-in editor: " + ec.message();
    return false;
  }
  const fs::path zip = folder.server / "editor-package.zip";
  return updateserver::zipFolder(files, zip, updateserver::ZipCompression::Deflate, error) &&
         updateserver::publishArchive(zip, folder.server, kEditorVersion, updateserver::randomBytes(32), package,
                                      error);
}

/// A real browser can show the authorization page: a display, xdg-open, and a browser that xdg-open would use.
bool desktopBrowserAvailable() {
  if (environmentValue("DISPLAY").empty() && environmentValue("WAYLAND_DISPLAY").empty()) return false;
  if (findProgram("xdg-open").empty()) return false;
  if (!environmentValue("BROWSER").empty() || !findProgram("x-www-browser").empty()) return true;
  const auto browser = runProcessForOutput({"xdg-settings", "get", "default-web-browser"});
  return browser && browser->find_first_not_of(" \n") != std::string::npos;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "zarn-demo: %s\n", what.c_str());
  return 1;
}

int alreadyRunning(const demo::DemoFolder& folder) {
  return fail("the demo of " + folder.root.string() + " is already running");
}

} // namespace

int main(int argc, char** argv) {
  ignoreBrokenPipeSignal();
  Arguments arguments;
  if (!parseArguments(argc, argv, arguments)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Before any server thread exists, so that only the wait for the launcher receives Ctrl+C.
  const sigset_t stopSignals = demo::blockStopSignals();

  const demo::DemoFolder folder(arguments.folder);
  std::string error;
  if (!demo::createFolders(folder, error)) return fail(error);
  // Held until the end, before anything in the folder changes under a demo that runs on it.
  const demo::FileLock demoLock(folder.demoLock);
  if (demoLock.outcome() == demo::FileLock::Outcome::Held) return alreadyRunning(folder);
  // A demo launcher that outlived its demo holds the launcher's lock: the new one would only say so and end.
  if (demo::FileLock(singleInstanceLockPath(folder.runtime)).outcome() == demo::FileLock::Outcome::Held) {
    return alreadyRunning(folder);
  }

  devtls::TlsFiles tls;
  updateserver::PublishedPackage package;
  if (!demo::copyLauncherFiles(ZARN_LAUNCHER_FILES, folder, error) || !prepareTls(folder, tls, error) ||
      !buildEditorPackage(folder, package, error)) {
    return fail(error);
  }

  // A fresh client secret per run; the refresh tokens of earlier runs stay good so that the session restores.
  identity::ProviderAccount account;
  account.clientSecret = identity::randomHexToken();
  identity::IdentityProvider provider(tls, account);
  const int authorizationPort = provider.openPlainAuthorizationPage();
  if (provider.port() == 0 || authorizationPort == 0) return fail("the identity provider could not start");
  for (const std::string& token : demo::readRefreshTokens(folder)) provider.acceptRefreshToken(token);

  updateserver::RunningUpdateServer updates(tls.serverCertificate, tls.serverKey);
  if (updates.port() == 0) return fail("the update server could not start");
  updates.server().publish(package);
  if (arguments.failDownload) {
    updates.server().setFault(updateserver::Endpoint::Package, {updateserver::FaultKind::Status, 500, {}});
  } else if (arguments.holdDownload) {
    updates.server().setFault(updateserver::Endpoint::Package, {updateserver::FaultKind::Hold, 0, {}});
    updates.server().setHoldListener([] {
      std::printf("An editor download is held: kill -USR1 %d lets it go on.\n", static_cast<int>(::getpid()));
      std::fflush(stdout);
    });
  }

  if (!demo::writeLauncherConfig(folder, {account.clientId, account.clientSecret, updates.manifestUrl()}, error)) {
    return fail(error);
  }
  const bool standInBrowser = arguments.standInBrowser || !desktopBrowserAvailable();
  if (standInBrowser ? !demo::useStandInBrowser(folder, ZARN_STAND_IN_BROWSER, error)
                     : !demo::useDesktopBrowser(folder, findProgram("xdg-open"), error)) {
    return fail(error);
  }

  const std::string authorizationOrigin = "http://127.0.0.1:" + std::to_string(authorizationPort);
  std::printf("ZARN Launcher demo\n");
  std::printf("  folder:            %s (a second run reuses it; delete it to start afresh)\n", folder.root.c_str());
  std::printf("  identity provider: https://127.0.0.1:%d, authorization page %s\n", provider.port(),
              authorizationOrigin.c_str());
  std::printf("  sign in as:        %s <%s>\n", account.userName.c_str(), account.userEmail.c_str());
  std::printf("  update server:     %s, stand-in editor %s%s\n", updates.manifestUrl().c_str(), kEditorVersion,
              arguments.failDownload ? " (every download fails)" : "");
  if (arguments.holdDownload) {
    std::printf("Each editor download waits for: kill -USR1 %d\n", static_cast<int>(::getpid()));
  }
  if (arguments.standInBrowser) {
    std::printf("The stand-in browser approves the sign-in for you (--stand-in-browser).\n");
  } else if (standInBrowser) {
    std::printf("No web browser found: the stand-in browser approves the sign-in for you.\n");
  }
  std::printf("Press Ctrl+C to stop the demo.\n");
  std::fflush(stdout);

  const std::map<std::string, std::string> environment = {
      {"SSL_CERT_FILE", tls.caCertificate.string()},
      {"HOME", folder.home.string()},
      {"XDG_CONFIG_HOME", (folder.home / ".config").string()},
      {"PATH", folder.bin.string() + ":" + environmentValue("PATH")},
      {"XDG_RUNTIME_DIR", folder.runtime.string()},
      {kEditorRecordVariable, folder.editorRuns.string()},
  };
  const int status = demo::runUntilStopped({ZARN_DEMO_LAUNCHER, "--folder", folder.launcher.string(),
                                            "--authorization-origin", authorizationOrigin, "--provider-port",
                                            std::to_string(provider.port())},
                                           environment, stopSignals,
                                           [&updates] { updates.server().releaseStalls(); }, error);
  demo::writeRefreshTokens(folder, provider.refreshTokens());
  if (status < 0) return fail(error);
  std::printf("Demo stopped.\n");
  return status;
}
