#include "X11Session.h"

#include "identity_provider/IdentityProvider.h"
#include "state/LauncherSettings.h"
#include "support/Executables.h"
#include "support/ScopedEnvironment.h"
#include "support/SignalDisposition.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::TempDir;
using test::writeFile;
using x11test::ChildProcess;
using x11test::Rgb;
using x11test::X11Client;

constexpr const char* kTitle = "ZARN Launcher";
constexpr auto kBound = 60s;
// The theme's colours as they reach the screen.
const Rgb kBackground{19, 19, 20};
const Rgb kCard{26, 26, 28};
const Rgb kSignInBlue{13, 110, 253};
const Rgb kSignInHovered{11, 94, 215};
constexpr int kTitleInk = 120;
const Rgb kCancelGrey{32, 32, 32};

/// A private X server, home and runtime folder, so that the launcher's lock and settings are the test's own.
class LauncherWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    startEnvironment();
  }

  void startEnvironment() {
    fs::create_directories(temp / "home");
    fs::create_directories(temp / "runtime");
    fs::create_directories(temp / "bin");
    test::writeScript(temp / "bin" / "xdg-open", "printf '%s' \"$1\" > '" + (temp / "opened").string() + "'\n");
    environment = xvfb.windowEnvironment();
    environment.insert({
        {"HOME", (temp / "home").string()},
        {"XDG_CONFIG_HOME", (temp / "home" / ".config").string()},
        {"XDG_RUNTIME_DIR", (temp / "runtime").string()},
        {"PATH", (temp / "bin").string() + ":/usr/bin:/bin"},
    });
  }

  /// Polls until `done` holds (the window's pixels show what is expected); false after the bound.
  static bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  /// A launcher folder of its own, with a configuration and the shipped picture and font, so that the welcome
  /// screen shows; the launcher's path.
  fs::path configuredLauncher() {
    const fs::path folder = temp / "launcher";
    fs::create_directories(folder);
    const fs::path built = fs::path(ZARN_LAUNCHER_EXE).parent_path();
    fs::copy_file(ZARN_LAUNCHER_EXE, folder / "zarn-launcher");
    fs::copy_file(built / "Roboto-Medium.ttf", folder / "Roboto-Medium.ttf");
    fs::copy_file(built / "background.png", folder / "background.png");
    writeFile(folder / "launcher_config.json",
              "{\"google_client_id\": \"client.example.test\", \"google_client_secret\": \"secret\"}");
    return folder;
  }

  TempDir temp;
  x11test::XvfbServer xvfb;
  std::map<std::string, std::string> environment;
};

bool columnHas(const std::vector<Rgb>& column, const Rgb& colour) {
  return std::any_of(column.begin(), column.end(), [&](const Rgb& pixel) { return x11test::near(pixel, colour); });
}

/// The first row of the column in this colour; -1 when none is.
int firstRowOf(const std::vector<Rgb>& column, const Rgb& colour) {
  const auto found =
      std::find_if(column.begin(), column.end(), [&](const Rgb& pixel) { return x11test::near(pixel, colour); });
  return found == column.end() ? -1 : static_cast<int>(found - column.begin());
}

/// The window's pixels once they stopped changing: two captures a few frames apart that are equal.
x11test::Image settledCapture(X11Client& x, unsigned long window) {
  x11test::Image previous = x.capture(window).value_or(x11test::Image{});
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::this_thread::sleep_for(200ms);
    x11test::Image next = x.capture(window).value_or(x11test::Image{});
    if (next.pixels == previous.pixels) {
      return next;
    }
    previous = std::move(next);
  }
  return previous;
}

TEST_F(LauncherWindowTest, ShippedLauncherShowsWhyItIsNotConfigured) {
  ChildProcess launcher;
  ASSERT_TRUE(launcher.start({ZARN_LAUNCHER_EXE}, environment, temp / "first.err"));
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u) << readFile(temp / "first.err");
  const auto [width, height] = x.windowSize(window);
  EXPECT_GE(width, 1180);
  EXPECT_GE(height, 740);
  // Set first thing in main: no connection's reset can end the launcher.
  EXPECT_EQ(test::processIgnores(launcher.pid(), SIGPIPE), std::optional<bool>(true));

  // The background around a centred card of the card colour.
  EXPECT_TRUE(waitUntil([&] {
    const auto corner = x.pixel(window, 8, 8);
    const auto card = x.pixel(window, width / 2, height / 2 + 60);
    return corner && card && x11test::near(*corner, kBackground) && x11test::near(*card, kCard);
  }));
  const auto outside = x.pixel(window, width / 2 - 300, height / 2);
  ASSERT_TRUE(outside);
  EXPECT_TRUE(x11test::near(*outside, kBackground));

  // A second start finds the first one and leaves at once.
  ChildProcess second;
  ASSERT_TRUE(second.start({ZARN_LAUNCHER_EXE}, environment, temp / "second.err"));
  EXPECT_EQ(second.waitForExit(kBound), std::optional<int>(0));
  EXPECT_EQ(readFile(temp / "second.err"), "[Launcher] ZARN Launcher is already running.\n");
  EXPECT_FALSE(launcher.waitForExit(0ms)) << "the first instance runs on";

  // Closing the window ends the run normally.
  x.requestClose(window);
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "first.err");
  EXPECT_EQ(readFile(temp / "first.err"), "");
}

TEST_F(LauncherWindowTest, NoDisplayEndsWithTheHostsError) {
  environment["DISPLAY"] = ":65000";
  ChildProcess launcher;
  ASSERT_TRUE(launcher.start({ZARN_LAUNCHER_EXE}, environment, temp / "launcher.err"));
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(1));
  const std::string error = readFile(temp / "launcher.err");
  EXPECT_EQ(error.rfind("[Launcher] UI host failed: No display could be opened", 0), 0u) << error;
  EXPECT_EQ(error.back(), '\n');
}

TEST_F(LauncherWindowTest, ConfiguredLauncherSignsInFromTheWelcomeScreen) {
  const fs::path folder = configuredLauncher();
  ChildProcess launcher;
  ASSERT_TRUE(launcher.start({(folder / "zarn-launcher").string()}, environment, temp / "launcher.err"));
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u) << readFile(temp / "launcher.err");
  const auto [width, height] = x.windowSize(window);
  const int cardCentre = static_cast<int>(0.2f * static_cast<float>(width));

  // The left card with the blue "Sign in" button, the picture on the right.
  std::vector<Rgb> column;
  ASSERT_TRUE(waitUntil([&] {
    column = x.column(window, cardCentre);
    return columnHas(column, kSignInBlue);
  }));
  EXPECT_TRUE(x11test::near(column.front(), kCard));
  const auto picture = x.pixel(window, static_cast<int>(0.7f * static_cast<float>(width)), height / 3);
  ASSERT_TRUE(picture);
  EXPECT_FALSE(x11test::near(*picture, kBackground));
  EXPECT_FALSE(x11test::near(*picture, kCard));

  // A click on it sends the browser off and shows the waiting state with "Cancel".
  const int buttonTop = firstRowOf(column, kSignInBlue);
  x.click(window, cardCentre, buttonTop + 10);
  EXPECT_TRUE(test::waitForFile(temp / "opened"));
  EXPECT_TRUE(waitUntil([&] {
    column = x.column(window, cardCentre);
    return !columnHas(column, kSignInBlue) && columnHas(column, kCancelGrey);
  }));

  // Closing while the sign-in waits stops its listener and still ends normally.
  x.requestClose(window);
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "launcher.err");
}

TEST_F(LauncherWindowTest, PartlyRedrawnFramesEqualAFullRedraw) {
  const fs::path folder = configuredLauncher();
  ChildProcess launcher;
  ASSERT_TRUE(launcher.start({(folder / "zarn-launcher").string()}, environment, temp / "launcher.err"));
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u) << readFile(temp / "launcher.err");
  const int cardCentre = static_cast<int>(0.2f * static_cast<float>(x.windowSize(window).first));
  int buttonTop = -1;
  ASSERT_TRUE(waitUntil([&] { return (buttonTop = firstRowOf(x.column(window, cardCentre), kSignInBlue)) >= 0; }));

  // Hovering in and out of "Sign in" redraws only the button each time.
  for (int round = 0; round < 3; ++round) {
    x.movePointer(window, cardCentre, buttonTop + 10);
    EXPECT_TRUE(waitUntil([&] { return columnHas(x.column(window, cardCentre), kSignInHovered); }));
    x.movePointer(window, 4, 4);
    EXPECT_TRUE(waitUntil([&] { return !columnHas(x.column(window, cardCentre), kSignInHovered); }));
  }
  const x11test::Image partly = settledCapture(x, window);
  ASSERT_FALSE(partly.pixels.empty());

  // An expose makes the launcher draw the whole frame again.
  x.expose(window);
  std::this_thread::sleep_for(300ms);
  const x11test::Image fully = settledCapture(x, window);
  EXPECT_EQ(x11test::differingPixels(partly, fully), 0u);

  x.requestClose(window);
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "launcher.err");
}

/// The shipped launcher on a display of the parameter's scale (Xft.dpi 96 per unit), on a screen of the given
/// size in design pixels, which holds the window.
class ScaledLauncherTest : public LauncherWindowTest, public ::testing::WithParamInterface<int> {
protected:
  ScaledLauncherTest(int screenWidth, int screenHeight) : screenWidth_(screenWidth), screenHeight_(screenHeight) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error, screenWidth_ * GetParam(), screenHeight_ * GetParam())) << error;
    LauncherWindowTest::startEnvironment();
    x.emplace(xvfb.display());
    ASSERT_TRUE(x->connected());
    x->setDisplayScale(GetParam());
    ASSERT_TRUE(launcher.start({ZARN_LAUNCHER_EXE}, environment, temp / "launcher.err"));
    window = x->waitForWindow(kTitle, kBound);
    ASSERT_NE(window, 0u) << readFile(temp / "launcher.err");
  }

  std::optional<X11Client> x;
  ChildProcess launcher;
  unsigned long window = 0;

private:
  int screenWidth_;
  int screenHeight_;
};

/// Scales 1 to 4.
class LauncherScaleTest : public ScaledLauncherTest {
protected:
  LauncherScaleTest() : ScaledLauncherTest(1200, 750) {}
};

TEST_P(LauncherScaleTest, DrawsItsShapesAndTextAtTheDisplayScale) {
  const int scale = GetParam();
  const auto [width, height] = x->windowSize(window);
  EXPECT_GE(width, 1180 * scale);
  EXPECT_GE(height, 740 * scale);

  // The "Launcher not configured" card, 520 x 240 design pixels, in its colour on the background, and its
  // title's letters in the foreground colour: nothing drawn black.
  EXPECT_TRUE(waitUntil([&] {
    const auto corner = x->pixel(window, 8, 8);
    const auto card = x->pixel(window, width / 2, height / 2 + 60 * scale);
    return corner && card && x11test::near(*corner, kBackground) && x11test::near(*card, kCard);
  })) << readFile(temp / "launcher.err");
  const int titleLeft = width / 2 - 260 * scale + 28 * scale;
  const int cardTop = height / 2 - 120 * scale;
  bool titleDrawn = false;
  for (int column = titleLeft; column < titleLeft + 40 * scale && !titleDrawn; ++column) {
    const std::vector<Rgb> pixels = x->column(window, column);
    for (int row = cardTop; row < cardTop + 60 * scale && row < static_cast<int>(pixels.size()); ++row) {
      // Anti-aliased letters reach well above the card's grey only where the title is.
      titleDrawn = titleDrawn || pixels[static_cast<size_t>(row)].g > kTitleInk;
    }
  }
  EXPECT_TRUE(titleDrawn);

  x->requestClose(window);
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "launcher.err");
}

INSTANTIATE_TEST_SUITE_P(Scales, LauncherScaleTest, ::testing::Values(1, 2, 3, 4));

/// Scales 1 and 2, on a screen that holds every size the test gives the window, since pixels off the screen
/// cannot be read.
class LauncherResizeTest : public ScaledLauncherTest {
protected:
  LauncherResizeTest() : ScaledLauncherTest(1600, 1000) {}
};

/// Every pixel of the image is in the colour.
bool allOf(const std::optional<x11test::Image>& image, const Rgb& colour) {
  return image && !image->pixels.empty() && std::all_of(image->pixels.begin(), image->pixels.end(), [&](const Rgb& p) {
    return x11test::near(p, colour);
  });
}

TEST_P(LauncherResizeTest, GrowingAndShrinkingTheWindowRedrawsAllOfIt) {
  const int scale = GetParam();
  const auto [startWidth, startHeight] = x->windowSize(window);

  // Sizes as a user gives them, one after the other: by one pixel, wider, taller, both, smaller, the whole screen
  // and back.
  struct Step {
    const char* what;
    int width;
    int height;
  };
  const Step steps[] = {
      {"one pixel larger", startWidth + 1, startHeight + 1},
      {"100 wider", startWidth + 101, startHeight + 1},
      {"100 taller", startWidth + 101, startHeight + 101},
      {"200 by 150 larger", startWidth + 301, startHeight + 251},
      {"smaller", startWidth - 200 * scale, startHeight - 150 * scale},
      {"the whole screen", 1600 * scale, 1000 * scale},
      {"back", startWidth, startHeight},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    x->resize(window, step.width, step.height);
    // The new bottom row and right column, far from the centred card, in the background colour, and the card at
    // the new centre: the frame covers the window at its new size.
    EXPECT_TRUE(waitUntil([&] {
      const auto [width, height] = x->windowSize(window);
      const auto card = x->pixel(window, width / 2, height / 2 + 60 * scale);
      return width == step.width && height == step.height && card && x11test::near(*card, kCard) &&
             allOf(x->capture(window, 0, height - 1, width, 1), kBackground) &&
             allOf(x->capture(window, width - 1, 0, 1, height), kBackground);
    })) << readFile(temp / "launcher.err");
    ASSERT_FALSE(launcher.waitForExit(0ms)) << readFile(temp / "launcher.err");
  }

  x->requestClose(window);
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "launcher.err");
  EXPECT_EQ(readFile(temp / "launcher.err"), "");
}

INSTANTIATE_TEST_SUITE_P(Scales, LauncherResizeTest, ::testing::Values(1, 2));

/// The pixels of the window's rows from `top` to `bottom` between the columns `left` and `right`.
std::vector<Rgb> band(X11Client& x, unsigned long window, int left, int right, int top, int bottom) {
  std::vector<Rgb> pixels;
  for (int column = left; column < right; ++column) {
    const std::vector<Rgb> all = x.column(window, column);
    for (int y = top; y < bottom && y < static_cast<int>(all.size()); ++y) {
      pixels.push_back(all[static_cast<std::size_t>(y)]);
    }
  }
  return pixels;
}

TEST_F(LauncherWindowTest, SignedInLauncherListsTheProjectsWithTheMissingOneInRed) {
  // A launcher folder with the local provider's client, and a stored session it accepts.
  devtls::TlsFiles tls;
  std::string error;
  ASSERT_TRUE(devtls::createThrowawayCa(temp / "ca", tls, error)) << error;
  identity::IdentityProvider provider(tls);
  ASSERT_NE(provider.port(), 0);
  const fs::path folder = temp / "launcher";
  fs::create_directories(folder);
  fs::copy_file(fs::path(ZARN_LAUNCHER_EXE).parent_path() / "Roboto-Medium.ttf", folder / "Roboto-Medium.ttf");
  writeFile(folder / "launcher_config.json", "{\"google_client_id\": \"" + provider.account().clientId +
                                                 "\", \"google_client_secret\": \"" +
                                                 provider.account().clientSecret + "\"}");
  environment["SSL_CERT_FILE"] = tls.caCertificate.string();

  // Three projects, newest first; the middle one's folder is gone.
  const auto project = [&](const std::string& name, bool present, std::int64_t lastOpened) {
    const fs::path location = temp / "projects" / name;
    if (present) {
      fs::create_directories(location);
    }
    ProjectRecord record;
    record.name = name;
    record.path = (location / (name + ".telvorproj")).string();
    record.lastOpened = lastOpened;
    return record;
  };
  {
    test::ScopedEnvironment settingsHome;
    settingsHome.set("XDG_CONFIG_HOME", environment["XDG_CONFIG_HOME"]);
    LauncherSettings settings;
    settings.setRefreshToken(provider.issueRefreshToken());
    settings.setProjects({project("Harbour", true, 30), project("Lighthouse", false, 20), project("Quay", true, 10)});
    ASSERT_TRUE(settings.save());
  }

  ChildProcess launcher;
  const std::string port = std::to_string(provider.port());
  ASSERT_TRUE(launcher.start({ZARN_DEMO_LAUNCHER, "--folder", folder.string(), "--authorization-origin",
                              "https://127.0.0.1:" + port, "--provider-port", port},
                             environment, temp / "launcher.err"));
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u) << readFile(temp / "launcher.err");

  // Rows are 52 high with 10 between them, starting 98 from the top; names start 54 into the table.
  const auto nameBand = [&](int row) {
    const int top = 98 + 62 * row + 8;
    return band(x, window, 280, 380, top, top + 14);
  };
  const Rgb nameWhite{240, 240, 240};
  const Rgb missingRed{239, 68, 68};
  const auto has = [](const std::vector<Rgb>& pixels, const Rgb& colour) {
    return std::any_of(pixels.begin(), pixels.end(), [&](const Rgb& p) { return x11test::near(p, colour, 12); });
  };
  ASSERT_TRUE(waitUntil([&] { return has(nameBand(0), nameWhite); })) << readFile(temp / "launcher.err");
  // The folders are looked at apart from the frames: the row turns red once the look has answered.
  ASSERT_TRUE(waitUntil([&] { return has(nameBand(1), missingRed); }));
  EXPECT_FALSE(has(nameBand(1), nameWhite));
  EXPECT_FALSE(has(nameBand(0), missingRed));
  EXPECT_TRUE(has(nameBand(2), nameWhite));

  x.requestClose(window);
  EXPECT_EQ(launcher.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "launcher.err");
}

} // namespace
} // namespace zarn
