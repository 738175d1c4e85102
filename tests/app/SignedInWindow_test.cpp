#include "X11Session.h"

#include "identity_provider/IdentityProvider.h"
#include "state/LauncherSettings.h"
#include "support/LocalEndpoints.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "ui/LauncherApp.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using x11test::Rgb;
using x11test::X11Client;

constexpr const char* kTitle = "ZARN Launcher";
constexpr const char* kFont = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf";
constexpr auto kBound = 60s;
// Where the sidebar's rows and the Installs card lie at scale 1, clear of icons and texts.
constexpr int kRowRight = 190;
constexpr int kProjectsRowMiddle = 34;
constexpr int kInstallsRowMiddle = 76;
constexpr int kInstallsRowLabel = 105;
constexpr int kCardLeftEdge = 240;
constexpr int kCardBottomStrip = 200;
constexpr int kLocationLineLeft = 288;
constexpr int kLocationLineMiddle = 114;
// The colours as they reach the screen.
const Rgb kActiveRow{42, 42, 44};
const Rgb kWindowBackground{19, 19, 20};
const Rgb kPageFill{26, 26, 26};
const Rgb kCard{32, 32, 34};

/// The launcher application in a real window of a private X server, signed in through a local identity
/// provider: the host's frame loop runs on the test's thread, a frame at a time, between looks at the pixels.
class SignedInWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    ASSERT_TRUE(devtls::createThrowawayCa(temp / "ca", tls, error)) << error;
    for (const auto& [name, value] : xvfb.windowEnvironment()) environment.set(name, value);
    environment.set("SSL_CERT_FILE", tls.caCertificate.string());
    environment.set("XDG_CONFIG_HOME", (temp / "config").string());
    environment.unset("TELVOR_DIR");
    provider = std::make_unique<identity::IdentityProvider>(tls);
    ASSERT_NE(provider->port(), 0);

    // A configured launcher without an update server, and the session of an earlier run.
    test::writeFile(temp / "launcher" / "launcher_config.json",
                    "{\"google_client_id\": \"" + provider->account().clientId +
                        "\", \"google_client_secret\": \"" + provider->account().clientSecret + "\"}");
    LauncherSettings settings;
    settings.setRefreshToken(provider->issueRefreshToken());
    ASSERT_TRUE(settings.save());

    LauncherAppOptions options;
    options.launcherFolder = (temp / "launcher").string();
    options.signInEndpoints = test::localEndpoints(provider->port());
    app = std::make_unique<LauncherApp>(options);

    UiHostDesc desc;
    desc.title = kTitle;
    desc.width = 1180;
    desc.height = 740;
    desc.minWidth = 900;
    desc.minHeight = 560;
    std::error_code ec;
    desc.fontPath = fs::is_regular_file(kFont, ec) ? kFont : "";
    host = std::make_unique<UiHost>();
    ASSERT_TRUE(host->initialize(desc, &error)) << error;
    hostStarted = true;
    uiThemeInitialize(host->integration);
  }

  // The program's order: the host goes first, then the application joins its workers.
  void TearDown() override {
    if (hostStarted) {
      host->shutdown();
    }
    host.reset();
    app.reset();
  }

  /// One frame in the order of the program's loop.
  void frame() {
    ASSERT_TRUE(host->beginFrame());
    uiThemeSetScale(host->dpiScale());
    uiThemeTick(host->frameSeconds);
    uiThemeApplyStyle();
    app->drawFrame();
    float clear[4] = {};
    uiThemeBackgroundFloat(clear);
    ASSERT_TRUE(host->presentFrame(clear));
  }

  /// Frames until `done` holds; false after the bound.
  bool framesUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
      frame();
      if (done()) {
        return true;
      }
    }
    return false;
  }

  bool pixelIs(X11Client& x, unsigned long window, int px, int py, const Rgb& colour) {
    const auto pixel = x.pixel(window, px, py);
    return pixel && x11test::near(*pixel, colour);
  }

  test::TempDir temp;
  test::ScopedEnvironment environment;
  x11test::XvfbServer xvfb;
  devtls::TlsFiles tls;
  std::unique_ptr<identity::IdentityProvider> provider;
  std::unique_ptr<LauncherApp> app;
  std::unique_ptr<UiHost> host;
  bool hostStarted = false;
};

TEST_F(SignedInWindowTest, InstallsPageThroughTheSidebarAfterSignIn) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  frame();
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u);

  // Signed in, on the Projects page: its row is the active one.
  ASSERT_TRUE(framesUntil([&] {
    return app->signIn->state == SignInState::SignedIn && pixelIs(x, window, kRowRight, kProjectsRowMiddle, kActiveRow);
  }));
  EXPECT_TRUE(pixelIs(x, window, kRowRight, kInstallsRowMiddle, kWindowBackground));
  EXPECT_TRUE(pixelIs(x, window, kCardLeftEdge, kCardBottomStrip, kPageFill));

  x.click(window, kInstallsRowLabel, kInstallsRowMiddle);
  ASSERT_TRUE(framesUntil([&] { return pixelIs(x, window, kRowRight, kInstallsRowMiddle, kActiveRow); }));
  EXPECT_EQ(app->currentPage, LauncherPage::Installs);
  EXPECT_TRUE(pixelIs(x, window, kRowRight, kProjectsRowMiddle, kWindowBackground));
  EXPECT_TRUE(pixelIs(x, window, kCardLeftEdge, kCardBottomStrip, kCard));

  // No editor anywhere near: the location line is written in orange.
  bool orange = false;
  for (int px = kLocationLineLeft; px < kLocationLineLeft + 170 && !orange; ++px) {
    const auto pixel = x.pixel(window, px, kLocationLineMiddle);
    orange = pixel && pixel->r > 150 && pixel->b < 100;
  }
  EXPECT_TRUE(orange);
}

} // namespace
} // namespace zarn
