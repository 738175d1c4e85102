/*
 * Builds a temporary world for each launcher UI test. It makes a throwaway certificate authority
 * that SSL_CERT_FILE points at, sets a config home, puts a bin folder first on PATH holding a
 * recording xdg-open script, and starts a local identity provider and a headless UI. makeApp
 * builds the application against the provider's port. frame, click and framesUntil then drive its
 * drawFrame through the headless UI, and openedUrl reads what the script recorded. TearDown frees
 * stalled provider requests, then destroys the app, the UI and the provider in that order.
 */
#include "LauncherFixture.h"

#include "state/LauncherSettings.h"
#include "support/Executables.h"
#include "support/LocalEndpoints.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

// How long framesUntil keeps drawing before it reports failure.
constexpr auto kFrameBound = std::chrono::seconds(60);
// Pause between frames in framesUntil, so the loop does not spin flat out while it waits.
constexpr auto kFrameInterval = std::chrono::milliseconds(2);

} // namespace

void LauncherFixture::SetUp() {
  std::string error;
  ASSERT_TRUE(devtls::createThrowawayCa(temp / "ca", tls, error)) << error;
  environment.set("SSL_CERT_FILE", tls.caCertificate.string());
  environment.set("XDG_CONFIG_HOME", (temp / "config").string());
  // The app under test runs without any TELVOR_DIR that the surrounding environment carries.
  environment.unset("TELVOR_DIR");
  fs::create_directories(temp / "bin");
  fs::create_directories(launcherFolder());
  environment.prependPath((temp / "bin").string());
  const fs::path record = temp / "opened-url";
  // The script writes to a .tmp name and then renames it. openedUrl, which waits for the final
  // name, therefore never reads a half-written address.
  writeScript(temp / "bin" / "xdg-open", "printf '%s' \"$1\" > '" + record.string() + ".tmp' && mv '" +
                                             record.string() + ".tmp' '" + record.string() + "'\n");
  provider = std::make_unique<identity::IdentityProvider>(tls);
  ASSERT_NE(provider->port(), 0);
  ui = std::make_unique<HeadlessUi>();
}

void LauncherFixture::TearDown() {
  // A restore held by a stalled request must be able to finish before the manager joins it.
  provider->releaseStalledRequests();
  // The app is destroyed first, while the UI and the provider it was built against still exist.
  app.reset();
  ui.reset();
  provider.reset();
}

void LauncherFixture::writeConfiguration(bool configured) {
  // With configured false, no file is written, so the launcher folder holds no configuration at
  // all.
  if (!configured) {
    return;
  }
  // No update server: the update check only looks for a local editor.
  writeFile(launcherFolder() / "launcher_config.json",
            "{\"google_client_id\": \"" + provider->account().clientId + "\", \"google_client_secret\": \"" +
                provider->account().clientSecret + "\"}");
}

void LauncherFixture::storeRefreshToken() {
  LauncherSettings settings;
  settings.setRefreshToken(provider->issueRefreshToken());
  ASSERT_TRUE(settings.save());
}

LauncherApp& LauncherFixture::makeApp() {
  LauncherAppOptions options;
  options.launcherFolder = launcherFolder().string();
  options.signInEndpoints = localEndpoints(provider->port());
  app = std::make_unique<LauncherApp>(options);
  return *app;
}

void LauncherFixture::frame() {
  ui->frame([this] { app->drawFrame(); });
}

void LauncherFixture::click(ImVec2 at) {
  ui->click(at, [this] { app->drawFrame(); });
}

// The condition is checked after each frame and before the deadline, so a condition met on the
// very last frame still returns true. With a 60 s bound and 2 ms pauses, this is at most about
// 30000 frames.
bool LauncherFixture::framesUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kFrameBound;
  for (;;) {
    frame();
    if (done()) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kFrameInterval);
  }
}

void LauncherFixture::useFakeBrowser() {
  fs::remove(temp / "bin" / "xdg-open");
  // The old script must be removed first, because create_symlink fails when the name already
  // exists.
  fs::create_symlink(ZARN_FAKE_BROWSER, temp / "bin" / "xdg-open");
}

std::string LauncherFixture::openedUrl() const {
  const fs::path record = temp / "opened-url";
  // Returns an empty string when waitForFile gives up before the record appears.
  return waitForFile(record) ? readFile(record) : std::string();
}

} // namespace zarn::test
