#include "X11Session.h"

#include "state/LauncherSettings.h"
#include "support/ProcessScan.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::TempDir;
using x11test::ChildProcess;
using x11test::Image;
using x11test::Rgb;
using x11test::X11Client;

constexpr const char* kTitle = "ZARN Launcher";
constexpr const char* kProjectName = "Demo Game";
// Generous for a two-core machine that renders in software; every wait ends as soon as its condition holds.
constexpr auto kBound = 90s;

// The colours as they reach the screen.
const Rgb kWelcomeCard{26, 26, 28};
const Rgb kAccent{13, 110, 253};
const Rgb kControl{32, 32, 32};
const Rgb kHoveredControl{42, 42, 42};
const Rgb kPageFill{26, 26, 26};
const Rgb kRowHighlight{36, 36, 38};
const Rgb kHoveredSidebarRow{30, 30, 32};
const Rgb kActiveSidebarRow{42, 42, 44};
const Rgb kCaret{245, 245, 245};
const Rgb kInstallCard{32, 32, 34};
const Rgb kProgressDone{245, 245, 245};
const Rgb kProgressToGo{58, 56, 56};
const Rgb kModalTitle{41, 74, 122};

// Widths of the controls the flow presses, at scale 1.
constexpr int kSignInWidth = 320;
constexpr int kEmptyStateNewProjectWidth = 130;
constexpr int kNameFieldWidth = 460;
constexpr int kFieldHeight = 28;
constexpr int kCreateButtonWidth = 150;
constexpr int kOkButtonWidth = 120;
// Narrower than either modal, wider than any other area of the title bar's colour.
constexpr int kModalMinimumWidth = 200;

// Places on the pages at scale 1: a point of the first project row clear of its star, texts and menu dots, and a
// point of the Installs card clear of its texts.
constexpr int kFirstRowX = 232;
constexpr int kFirstRowY = 124;
constexpr int kInstallCardX = 244;
constexpr int kInstallCardY = 200;
// The middle line of the Installs card's progress bar, near its start and near its end.
constexpr int kProgressStartX = 300;
constexpr int kProgressEndX = 980;
constexpr int kProgressY = 176;
// How far inside a button's left edge its fill shows clear of the label.
constexpr int kButtonInset = 6;
// A point of the sidebar's "Projects" row clear of its icon and label.
constexpr int kProjectsEntryX = 180;
constexpr int kProjectsEntryY = 34;

/// A filled, axis-aligned area of one colour, found in a capture.
struct Area {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  int centreX() const { return left + width / 2; }
  int centreY() const { return top + height / 2; }
};

/// Areas of `colour` at least 40 pixels wide and 8 high: runs of each row, joined with the runs below them that
/// start and end within a few pixels (rounded corners make the first and last rows a little shorter).
std::vector<Area> areasOf(const Image& image, const Rgb& colour) {
  constexpr int kMinimumWidth = 40;
  constexpr int kMinimumHeight = 8;
  constexpr int kCornerSlack = 8;
  std::vector<Area> open;
  std::vector<Area> done;
  for (int y = 0; y < image.height; ++y) {
    std::vector<Area> next;
    for (int x = 0; x < image.width;) {
      if (!x11test::near(image.at(x, y), colour, 2)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < image.width && x11test::near(image.at(x, y), colour, 2)) ++x;
      if (x - start < kMinimumWidth) continue;
      Area run{start, y, x - start, 1};
      const auto above = std::find_if(open.begin(), open.end(), [&](const Area& area) {
        return std::abs(area.left - run.left) <= kCornerSlack &&
               std::abs(area.left + area.width - run.left - run.width) <= kCornerSlack;
      });
      if (above != open.end()) {
        run = {std::min(above->left, run.left), above->top, std::max(above->width, run.width), above->height + 1};
        open.erase(above);
      }
      next.push_back(run);
    }
    for (const Area& area : open) done.push_back(area);
    open = std::move(next);
  }
  done.insert(done.end(), open.begin(), open.end());
  done.erase(std::remove_if(done.begin(), done.end(), [](const Area& area) { return area.height < kMinimumHeight; }),
             done.end());
  return done;
}

std::optional<Area> areaOfWidth(const Image& image, const Rgb& colour, int width) {
  for (const Area& area : areasOf(image, colour)) {
    if (std::abs(area.width - width) <= 2) return area;
  }
  return std::nullopt;
}

/// The area of `colour` about `width` wide inside the modal the capture shows: below its title bar and between
/// its sides; none while no modal shows. The page behind a modal darkens over several frames, and on the way its
/// own panels pass through the colours of the modal's controls, so only the modal is searched.
std::optional<Area> areaInModal(const Image& image, const Rgb& colour, int width) {
  const std::vector<Area> titles = areasOf(image, kModalTitle);
  const auto title = std::find_if(titles.begin(), titles.end(),
                                  [](const Area& area) { return area.width >= kModalMinimumWidth; });
  if (title == titles.end()) return std::nullopt;
  for (const Area& area : areasOf(image, colour)) {
    if (std::abs(area.width - width) <= 2 && area.top > title->top && area.left >= title->left &&
        area.left + area.width <= title->left + title->width) {
      return area;
    }
  }
  return std::nullopt;
}

/// Processes whose command line mentions `text`.
std::map<pid_t, std::string> processesMentioning(const std::string& text) {
  return test::processesWhere(
      [&](const std::string& commandLine) { return commandLine.find(text) != std::string::npos; });
}

/// The demo runner started on a fresh folder with a private X server, user folder and runtime folder, so that
/// its launcher, settings and single-instance lock are the test's own. The sign-in goes through the stand-in
/// browser whatever the machine has.
class LauncherDemoTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    environment = xvfb.userEnvironment(temp.path());
    // The settings are read back in this process, with the key that protects the refresh token.
    scopedEnvironment.set("XDG_CONFIG_HOME", (demo / "home" / ".config").string());
  }

  /// A test that stopped half-way still stops the demo the way Ctrl+C does, so that its launcher goes too.
  void TearDown() override {
    runner.kill(SIGTERM);
    runner.waitForExit(kBound);
  }

  /// Starts the runner and waits for the launcher's window; false when it did not appear.
  bool startDemo(std::vector<std::string> flags) {
    std::vector<std::string> argv = {ZARN_DEMO, "--folder", demo.string(), "--stand-in-browser"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    if (!runner.start(argv, environment, temp / "demo.err")) return false;
    x = std::make_unique<X11Client>(xvfb.display());
    if (!x->connected() || !x->hasXTest()) return false;
    window = x->waitForWindow(kTitle, kBound);
    return window != 0;
  }

  static bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  /// Captures the window until `found` gives an area; the area, or nothing after the bound.
  std::optional<Area> waitForArea(const std::function<std::optional<Area>(const Image&)>& found) {
    std::optional<Area> area;
    waitUntil([&] {
      const std::optional<Image> image = x->capture(window);
      if (image) area = found(*image);
      return area.has_value();
    });
    return area;
  }

  /// Points at (px, py) and presses only once the window shows `hovered` there, as a user waits for a button to
  /// light up: the press then lands on what the window has under the pointer, however slow its frames are.
  bool clickOnceHovered(int px, int py, const Rgb& hovered) {
    x->movePointer(window, px, py);
    if (!waitForPixel(px, py, hovered)) return false;
    x->clickAt(window, px, py);
    return true;
  }

  std::optional<Area> waitForArea(const Rgb& colour, int width) {
    return waitForArea([&](const Image& image) { return areaOfWidth(image, colour, width); });
  }

  std::optional<Area> waitForModalArea(const Rgb& colour, int width) {
    return waitForArea([&](const Image& image) { return areaInModal(image, colour, width); });
  }

  /// Waits until the text field that starts at `field` shows its caret: the click on it has been taken.
  bool waitForCaretIn(const Area& field) {
    return waitForArea([&](const Image& image) -> std::optional<Area> {
             for (int py = field.top; py < std::min(image.height, field.top + kFieldHeight); ++py) {
               for (int px = field.left; px < std::min(image.width, field.left + field.width); ++px) {
                 if (x11test::near(image.at(px, py), kCaret, 10)) return Area{px, py, 1, 1};
               }
             }
             return std::nullopt;
           })
        .has_value();
  }

  bool waitForPixel(int px, int py, const Rgb& colour) {
    return waitForArea([&](const Image& image) -> std::optional<Area> {
             if (x11test::near(image.at(px, py), colour)) return Area{px, py, 1, 1};
             return std::nullopt;
           })
        .has_value();
  }

  /// Welcome screen, "Sign in", the stand-in browser approves, the empty Projects page, "+ New project", the
  /// name typed, "Create project", and the new row under the pointer.
  void signInAndCreateProject() {
    // The welcome screen: its left card and the blue "Sign in" button in it.
    const std::optional<Area> signIn = waitForArea(kAccent, kSignInWidth);
    ASSERT_TRUE(signIn) << readFile(temp / "demo.err");
    const std::optional<Image> welcome = x->capture(window);
    ASSERT_TRUE(welcome);
    EXPECT_TRUE(x11test::near(welcome->at(8, 8), kWelcomeCard));
    EXPECT_LT(signIn->centreX(), welcome->width / 2);
    x->clickAt(window, signIn->centreX(), signIn->centreY());

    // Signed in: the Projects page's empty state with its own "+ New project".
    const std::optional<Area> newProject = waitForArea(kAccent, kEmptyStateNewProjectWidth);
    ASSERT_TRUE(newProject) << readFile(temp / "demo.err");
    const std::optional<Image> empty = x->capture(window);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(x11test::near(empty->at(kFirstRowX, kFirstRowY), kPageFill));
    x->clickAt(window, newProject->centreX(), newProject->centreY());

    // The new-project modal over the dimmed page: the name field and "Create project". The pointer leaves only
    // once the modal shows, so that the click was taken where it was given.
    const std::optional<Area> nameField = waitForModalArea(kControl, kNameFieldWidth);
    ASSERT_TRUE(nameField);
    x->movePointerAway();
    const std::optional<Area> create = waitForModalArea(kControl, kCreateButtonWidth);
    ASSERT_TRUE(create);
    const std::optional<Image> modal = x->capture(window);
    ASSERT_TRUE(modal);
    const Rgb dimmed = modal->at(kFirstRowX, kFirstRowY);
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, kPageFill.r + kPageFill.g + kPageFill.b);
    // The field takes characters from the frame after the one its click activated it in, and drops those that
    // come with a click elsewhere: "Create project" lighting up under the pointer, and going dark again when the
    // pointer leaves, shows that frames went by between the steps.
    x->clickAt(window, nameField->centreX(), nameField->centreY());
    ASSERT_TRUE(waitForCaretIn(*nameField));
    x->movePointer(window, create->centreX(), create->centreY());
    ASSERT_TRUE(waitForModalArea(kHoveredControl, kCreateButtonWidth));
    x->typeText(kProjectName);
    x->movePointerAway();
    ASSERT_TRUE(waitForModalArea(kControl, kCreateButtonWidth));
    ASSERT_TRUE(clickOnceHovered(create->left + kButtonInset, create->centreY(), kHoveredControl));

    // The modal is gone and the new project is the first row: it lights up under the pointer.
    ASSERT_TRUE(waitForPixel(kFirstRowX, kFirstRowY, kPageFill));
    x->movePointer(window, kFirstRowX, kFirstRowY);
    ASSERT_TRUE(waitForPixel(kFirstRowX, kFirstRowY, kRowHighlight));
  }

  /// Ctrl+C to the runner: it ends normally and leaves none of the demo's processes behind.
  void stopDemo() {
    runner.kill(SIGINT);
    EXPECT_EQ(runner.waitForExit(kBound), std::optional<int>(0)) << readFile(temp / "demo.err");
    // An editor the launcher started is detached and ends by itself, which can be after the runner has ended.
    waitUntil([&] { return processesMentioning(demo.string()).empty(); });
    EXPECT_EQ(processesMentioning(demo.string()), (std::map<pid_t, std::string>{}));
  }

  fs::path projectFile() const {
    const fs::path folder = demo / "home" / "Documents" / "ZARN Projects" / kProjectName;
    return folder / (std::string(kProjectName) + ".telvorproj");
  }

  LauncherSettings storedSettings() const {
    LauncherSettings settings((demo / "home" / ".config" / "TELVOR" / "Launcher.conf").string());
    settings.load();
    return settings;
  }

  TempDir temp;
  const fs::path demo = temp / "demo";
  x11test::XvfbServer xvfb;
  std::map<std::string, std::string> environment;
  test::ScopedEnvironment scopedEnvironment;
  ChildProcess runner;
  std::unique_ptr<X11Client> x;
  unsigned long window = 0;
};

TEST_F(LauncherDemoTest, SignInCreateAndOpenInstallsTheEditorAndStartsItOnTheProject) {
  // The update server holds the editor download half-way until the runner gets SIGUSR1.
  ASSERT_TRUE(startDemo({"--hold-download"})) << readFile(temp / "demo.err");
  ASSERT_NO_FATAL_FAILURE(signInAndCreateProject());

  // No editor yet: the click shows the Installs page with the download half done.
  x->clickAt(window, kFirstRowX, kFirstRowY);
  EXPECT_TRUE(waitForPixel(kInstallCardX, kInstallCardY, kInstallCard));
  EXPECT_TRUE(waitForPixel(kProgressStartX, kProgressY, kProgressDone));
  EXPECT_TRUE(waitForPixel(kProgressEndX, kProgressY, kProgressToGo));
  const fs::path editorRuns = demo / "editor-runs.txt";
  EXPECT_FALSE(fs::exists(editorRuns));

  // The download goes on: the editor is installed and starts on the project.
  runner.kill(SIGUSR1);
  ASSERT_TRUE(waitUntil([&] { return readFile(editorRuns).ends_with('\n'); })) << readFile(temp / "demo.err");
  EXPECT_EQ(readFile(editorRuns), projectFile().string() + "\n");
  stopDemo();

  EXPECT_EQ(readFile(projectFile()), "TelvorProject:\r\n  Name: Demo Game\r\n  FormatVersion: 1\r\n");
  EXPECT_EQ(readFile(demo / "launcher" / "editor" / ".telvor_editor_version"), "1.0.0\r\n");

  // The project leads the stored list, and the session's refresh token is stored, but never in the clear.
  const LauncherSettings settings = storedSettings();
  ASSERT_FALSE(settings.projects().empty());
  EXPECT_EQ(settings.projects().front().name, kProjectName);
  EXPECT_EQ(settings.projects().front().path, projectFile().string());
  EXPECT_FALSE(settings.refreshToken().empty());
  const std::string storedText = readFile(demo / "home" / ".config" / "TELVOR" / "Launcher.conf");
  EXPECT_EQ(storedText.find(settings.refreshToken()), std::string::npos);
  std::istringstream issued(readFile(demo / "provider-refresh-tokens"));
  for (std::string token; std::getline(issued, token);) {
    EXPECT_EQ(storedText.find(token), std::string::npos) << "a refresh token the provider issued is in the clear";
  }

  // A second run reuses the folder: the session restores without the welcome screen and the project is listed.
  ASSERT_TRUE(startDemo({})) << readFile(temp / "demo.err");
  x->movePointer(window, kFirstRowX, kFirstRowY);
  EXPECT_TRUE(waitForPixel(kFirstRowX, kFirstRowY, kRowHighlight));
  stopDemo();
}

TEST_F(LauncherDemoTest, AFailedDownloadShowsWhyTheProjectCannotOpenAndKeepsIt) {
  ASSERT_TRUE(startDemo({"--fail-download"})) << readFile(temp / "demo.err");
  ASSERT_NO_FATAL_FAILURE(signInAndCreateProject());

  // The update server fails the package: the "Cannot open project" modal over the dimmed Installs page. A slow
  // machine may show the Installs page for a while first, so "OK" counts only with the page dimmed behind it.
  x->clickAt(window, kFirstRowX, kFirstRowY);
  const std::optional<Area> ok = waitForArea([](const Image& image) -> std::optional<Area> {
    const Rgb behind = image.at(kInstallCardX, kInstallCardY);
    if (behind.r + behind.g + behind.b >= kPageFill.r + kPageFill.g + kPageFill.b) return std::nullopt;
    return areaInModal(image, kControl, kOkButtonWidth);
  });
  ASSERT_TRUE(ok) << readFile(temp / "demo.err");

  // "OK" closes it and uncovers the Installs card.
  ASSERT_TRUE(clickOnceHovered(ok->left + kButtonInset, ok->centreY(), kHoveredControl));
  EXPECT_TRUE(waitForPixel(kInstallCardX, kInstallCardY, kInstallCard));

  // Back on the Projects page the project is still listed.
  ASSERT_TRUE(clickOnceHovered(kProjectsEntryX, kProjectsEntryY, kHoveredSidebarRow));
  ASSERT_TRUE(waitForPixel(kProjectsEntryX, kProjectsEntryY, kActiveSidebarRow));
  x->movePointer(window, kFirstRowX, kFirstRowY);
  EXPECT_TRUE(waitForPixel(kFirstRowX, kFirstRowY, kRowHighlight));
  stopDemo();

  // The project stays in the list; no editor was installed or started.
  const LauncherSettings settings = storedSettings();
  ASSERT_EQ(settings.projects().size(), 1u);
  EXPECT_EQ(settings.projects().front().path, projectFile().string());
  EXPECT_TRUE(fs::exists(projectFile()));
  EXPECT_FALSE(fs::exists(demo / "editor-runs.txt"));
  EXPECT_FALSE(fs::exists(demo / "launcher" / "editor" / ".telvor_editor_version"));
}

} // namespace
} // namespace zarn
