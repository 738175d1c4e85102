#include "RestBound.h"
#include "X11Session.h"

#include "DrawnText.h"

#include "identity_provider/IdentityProvider.h"
#include "state/LauncherSettings.h"
#include "support/Executables.h"
#include "support/LocalEndpoints.h"
#include "support/LookupHold.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "ui/LauncherApp.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using x11test::RestBound;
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
constexpr int kDownloadsRowMiddle = 118;
constexpr int kCardLeftEdge = 240;
constexpr int kCardBottomStrip = 200;
constexpr int kLocationLineLeft = 288;
constexpr int kLocationLineMiddle = 114;
// The colours as they reach the screen.
const Rgb kActiveRow{42, 42, 44};
const Rgb kHoveredRow{30, 30, 32};
const Rgb kWindowBackground{19, 19, 20};
const Rgb kPageFill{26, 26, 26};
const Rgb kCard{32, 32, 34};

/// The launcher application in a real window of a private X server, signed in through a local identity
/// provider: the host's frame loop runs on the test's thread, a frame at a time, between looks at the pixels.
class SignedInWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    // A screen that holds the whole window at its scale.
    ASSERT_TRUE(xvfb.start(error, 1400 * displayScale, 900 * displayScale)) << error;
    if (displayScale > 1) {
      X11Client(xvfb.display()).setDisplayScale(displayScale);
    }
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
    settings.setProjects(projects);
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
    app->connectWindow(*host);
  }

  // The program's order: the host goes first, then the application joins its workers.
  void TearDown() override {
    if (hostStarted) {
      host->shutdown();
    }
    host.reset();
    app.reset();
  }

  /// One frame in the order of the program's loop; one that rests past the bound fails.
  void frame() {
    ASSERT_TRUE(framesWithin(kBound, [this] { app->windowWake.request(); }, [] { return true; }))
        << "the frame rested for " << kBound.count() << " s";
  }

  /// Frames until `done` holds, false once `bound` has passed: a frame that rests past it is ended by `endRest`,
  /// and what that frame shows does not count.
  bool framesWithin(std::chrono::milliseconds bound, std::function<void()> endRest,
                    const std::function<bool()>& done) {
    const RestBound restBound(bound, std::move(endRest));
    bool met = false;
    while (!met && !restBound.passed()) {
      drawFrame();
      met = !restBound.passed() && done();
    }
    return met;
  }

  /// One frame as the program's loop runs it, waiting for as long as the window rests.
  void drawFrame() {
    ASSERT_TRUE(host->beginFrame());
    uiThemeSetScale(host->dpiScale());
    uiThemeTick(host->frameSeconds);
    uiThemeApplyStyle();
    app->drawFrame();
    if (drawAbove) {
      drawAbove();
    }
    float clear[4] = {};
    uiThemeBackgroundFloat(clear);
    ASSERT_TRUE(host->presentFrame(clear));
  }

  /// Frames until `done` holds; false after the bound. A frame that rests past it is ended through the
  /// application's wake, as a worker's result ends it.
  bool framesUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kBound) {
    return framesWithin(bound, [this] { app->windowWake.request(); }, done);
  }

  /// Frames until signed in on the Projects page, whose sidebar row is the active one; the window's id, or 0.
  unsigned long showProjectsPage(X11Client& x) {
    frame();
    const unsigned long window = x.waitForWindow(kTitle, kBound);
    const bool shown = window != 0 && framesUntil([&] {
      return app->signIn->state == SignInState::SignedIn &&
             pixelIs(x, window, kRowRight, kProjectsRowMiddle, kActiveRow);
    });
    return shown ? window : 0;
  }

  /// Frames until signed in and every one of `lines` is drawn; the window's id, or 0.
  unsigned long showLines(X11Client& x, const std::vector<std::string>& lines) {
    frame();
    const unsigned long window = x.waitForWindow(kTitle, kBound);
    const bool shown = window != 0 && framesUntil([&] {
      return app->signIn->state == SignInState::SignedIn &&
             std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return test::findText(line); });
    });
    return shown ? window : 0;
  }

  /// Frames until `done` holds, with no input given: each frame must come from what the application itself
  /// woke the window for. A wake-up that got lost would leave the window resting for good, so after the bound an
  /// expose ends the rest, and this says false.
  bool framesUntilWithoutInput(X11Client& x, unsigned long window, const std::function<bool()>& done) {
    return done() || framesWithin(kBound, [&] { x.expose(window); }, done);
  }

  bool pixelIs(X11Client& x, unsigned long window, int px, int py, const Rgb& colour) {
    const auto pixel = x.pixel(window, px, py);
    return pixel && x11test::near(*pixel, colour);
  }

  /// A project whose folder and project file exist, listed in the settings at `SetUp`; its folder is named after
  /// it unless `folder` (below the projects' folder) is given.
  void addProject(const std::string& name, std::int64_t lastOpened, const fs::path& folderBelow = {}) {
    const fs::path folder = temp / "projects" / (folderBelow.empty() ? fs::path(name) : folderBelow);
    fs::create_directories(folder);
    test::writeFile(folder / (name + ".telvorproj"), "");
    ProjectRecord project;
    project.name = name;
    project.path = (folder / (name + ".telvorproj")).string();
    project.lastOpened = lastOpened;
    projects.push_back(project);
  }

  /// The display scale (Xft.dpi in units of 96) the window starts at.
  int displayScale = 1;
  test::TempDir temp;
  ProjectList projects;
  /// Drawn over the application in every frame when set.
  std::function<void()> drawAbove;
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
  const unsigned long window = showProjectsPage(x);
  ASSERT_NE(window, 0u);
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

TEST_F(SignedInWindowTest, AClickReadTogetherWithTheNextMoveActsWhereItWasGiven) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showProjectsPage(x);
  ASSERT_NE(window, 0u);

  // No frame runs while the click on "Installs" and the move onto "Downloads" are given, as when a frame is slow:
  // the next frame reads all of them at once.
  x.movePointer(window, kInstallsRowLabel, kInstallsRowMiddle);
  x.setLeftButton(true);
  x.setLeftButton(false);
  x.movePointer(window, kInstallsRowLabel, kDownloadsRowMiddle);

  // Once the pointer is seen over "Downloads", the click has been taken: on "Installs".
  ASSERT_TRUE(framesUntil([&] { return pixelIs(x, window, kRowRight, kDownloadsRowMiddle, kHoveredRow); }));
  EXPECT_EQ(app->currentPage, LauncherPage::Installs);
  ASSERT_TRUE(framesUntil([&] { return pixelIs(x, window, kRowRight, kInstallsRowMiddle, kActiveRow); }));
}

/// Two projects on the Projects page of the real window, which rests once they are shown.
class RestingWindowTest : public SignedInWindowTest {
protected:
  void SetUp() override {
    addProject("Lighthouse Quay", 2);
    addProject("Harbour Town", 1);
    SignedInWindowTest::SetUp();
  }

  /// Frames until signed in with both rows drawn; the window's id, or 0.
  unsigned long showRows(X11Client& x) { return showLines(x, {"LighthouseQuay", "HarbourTown"}); }
};

TEST_F(RestingWindowTest, AFolderRemovedMeanwhileShowsItsProjectMissingWithoutInput) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showRows(x);
  ASSERT_NE(window, 0u);
  EXPECT_FALSE(test::findTextContaining("-missing"));

  fs::remove_all(fs::path(projects[1].path).parent_path());
  EXPECT_TRUE(framesUntilWithoutInput(x, window, [] { return test::findTextContaining("-missing").has_value(); }));
}

TEST_F(RestingWindowTest, APickersLateAnswerShowsWithoutInput) {
  // The folder picker answers well after the click, when the frames that follow input are over.
  const fs::path programs = temp / "programs";
  fs::create_directories(programs);
  test::writeScript(programs / "zenity", "sleep 1\nprintf '%s\\n' /picked/by/zenity\n");
  environment.set("PATH", programs.string() + ":" + std::getenv("PATH"));
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showRows(x);
  ASSERT_NE(window, 0u);
  // Opened as the user opens it: the dialog shows in the frames that follow the click (it is hidden in its first),
  // which a change made from outside the frame loop would not get.
  const std::optional<ImRect> newProject = test::findText("+ New project");
  ASSERT_TRUE(newProject);
  x.clickAt(window, static_cast<int>(newProject->GetCenter().x), static_cast<int>(newProject->GetCenter().y));
  std::optional<ImRect> browse;
  ASSERT_TRUE(framesUntil([&] { return (browse = test::findText("Browse")).has_value(); }));

  x.clickAt(window, static_cast<int>(browse->GetCenter().x), static_cast<int>(browse->GetCenter().y));
  x.movePointerAway();
  EXPECT_TRUE(framesUntilWithoutInput(x, window, [] { return test::findText("/picked/by/zenity").has_value(); }));
}

TEST_F(RestingWindowTest, AFrameHelpersBoundEndsAFrameThatRests) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showRows(x);
  ASSERT_NE(window, 0u);

  // Nothing changes from here on, so the window comes to rest and only the helper's bound ends that rest; should
  // it not, an expose long after the bound does, and says so.
  std::atomic<bool> rescued{false};
  {
    const RestBound rescue(30s, [&] {
      rescued.store(true);
      x.expose(window);
    });
    EXPECT_FALSE(framesUntil([] { return false; }, 2s));
  }
  EXPECT_FALSE(rescued.load()) << "the frame that rested past the helper's bound went on resting";
}

/// Drawn text is bright on the launcher's dark surfaces.
bool isInk(const Rgb& pixel) { return std::max({pixel.r, pixel.g, pixel.b}) > 110; }

/// The rows and columns of `area` (window pixels) that hold ink, as the box around them.
std::optional<ImRect> inkWithin(const x11test::Image& image, const ImRect& area) {
  std::optional<ImRect> ink;
  for (int y = std::max(0, static_cast<int>(area.Min.y)); y < std::min(image.height, static_cast<int>(area.Max.y)); ++y) {
    for (int x = std::max(0, static_cast<int>(area.Min.x)); x < std::min(image.width, static_cast<int>(area.Max.x));
         ++x) {
      if (isInk(image.at(x, y))) {
        const ImRect pixel(ImVec2(static_cast<float>(x), static_cast<float>(y)),
                           ImVec2(static_cast<float>(x + 1), static_cast<float>(y + 1)));
        ink ? ink->Add(pixel) : void(ink = pixel);
      }
    }
  }
  return ink;
}

/// How many separate pieces of ink `area` holds, pixels touching at their corners counted as one piece.
int inkPieces(const x11test::Image& image, const ImRect& area) {
  const int left = static_cast<int>(area.Min.x) - 2;
  const int top = static_cast<int>(area.Min.y) - 2;
  const int width = static_cast<int>(area.GetWidth()) + 4;
  const int height = static_cast<int>(area.GetHeight()) + 4;
  std::vector<bool> seen(static_cast<std::size_t>(width * height), false);
  // Anti-aliased edges count as ink here, so that a thin joining stroke keeps two letters together.
  const auto inked = [&](int x, int y) {
    const Rgb& pixel = image.at(left + x, top + y);
    return std::max({pixel.r, pixel.g, pixel.b}) > 50;
  };
  int pieces = 0;
  for (int start = 0; start < width * height; ++start) {
    if (seen[static_cast<std::size_t>(start)] || !inked(start % width, start / width)) {
      continue;
    }
    ++pieces;
    std::vector<int> stack{start};
    seen[static_cast<std::size_t>(start)] = true;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = at % width + dx;
          const int y = at / width + dy;
          if (x >= 0 && y >= 0 && x < width && y < height && !seen[static_cast<std::size_t>(y * width + x)] &&
              inked(x, y)) {
            seen[static_cast<std::size_t>(y * width + x)] = true;
            stack.push_back(y * width + x);
          }
        }
      }
    }
  }
  return pieces;
}

/// Projects named in other scripts than Latin, on the Projects page of the real window.
class ScriptsWindowTest : public SignedInWindowTest {
protected:
  void SetUp() override {
    addProject("Lighthouse Quay", 4);
    addProject("โครงการ", 3);
    addProject("שלום", 2);
    addProject("محمد", 1);
    SignedInWindowTest::SetUp();
  }

  /// Shows the page, clicks into the search field and frames until it takes text.
  void focusSearch(X11Client& x) {
    const unsigned long window = showLines(x, {"Search"});
    ASSERT_NE(window, 0u);
    const ImVec2 field = test::findText("Search")->GetCenter();
    x.click(window, static_cast<int>(field.x), static_cast<int>(field.y));
    ASSERT_TRUE(framesUntil([&] { return ImGui::GetIO().WantTextInput; }));
  }
};

TEST_F(ScriptsWindowTest, RightToLeftNamesReadInVisualOrderWithArabicLettersJoined) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  // Letters in the order they are drawn from left to right: ש, the Hebrew name's first letter, rightmost; the
  // Arabic letters in their final, medial and initial forms.
  const std::string hebrew = "םולש";
  const std::string arabic = "\uFEAA\uFEE4\uFEA4\uFEE3";
  const unsigned long window = showLines(x, {hebrew, arabic});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(test::findTextContaining("/projects/םולש/")) << "the path's folders keep their order";
  EXPECT_EQ(app->settings->projects()[3].name, "محمد") << "only what is drawn changes";

  // The stored letters drawn as they stand, in their isolated forms, where the page shows nothing.
  ImFont* nameFont = uiThemeFont(14);
  const ImVec2 isolatedAt(300, 640);
  drawAbove = [&] {
    ImGui::GetForegroundDrawList()->AddText(nameFont, nameFont->FontSize, isolatedAt, IM_COL32_WHITE, "محمد");
  };
  app->windowWake.request();
  // Glyphs come in the frame after the one that first drew them.
  frame();
  frame();
  const ImVec2 isolatedSize = nameFont->CalcTextSizeA(nameFont->FontSize, FLT_MAX, 0.0f, "محمد");
  const std::optional<x11test::Image> image = x.capture(window);
  ASSERT_TRUE(image);
  const int joinedPieces = inkPieces(*image, *test::findText(arabic));
  const int isolatedPieces = inkPieces(*image, ImRect(isolatedAt.x, isolatedAt.y, isolatedAt.x + isolatedSize.x, isolatedAt.y + isolatedSize.y));
  EXPECT_LT(joinedPieces, isolatedPieces) << "joined letters touch";
  EXPECT_TRUE(inkWithin(*image, *test::findText(hebrew))) << "the glyphs reach the screen";
}

/// As `ScriptsWindowTest` at display scales 1 and 2.
class ScriptsScaleWindowTest : public ScriptsWindowTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    displayScale = GetParam();
    ScriptsWindowTest::SetUp();
  }
};

TEST_P(ScriptsScaleWindowTest, ThaiRowIsDrawnAsTallAsALatinRow) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showLines(x, {"LighthouseQuay", "โครงการ"});
  ASSERT_NE(window, 0u);
  const std::optional<x11test::Image> image = x.capture(window);
  ASSERT_TRUE(image);
  const std::optional<ImRect> latin = inkWithin(*image, *test::findText("LighthouseQuay"));
  const std::optional<ImRect> thai = inkWithin(*image, *test::findText("โครงการ"));
  ASSERT_TRUE(latin && thai);
  EXPECT_NEAR(thai->GetHeight(), latin->GetHeight(), 0.15f * latin->GetHeight());
}

INSTANTIATE_TEST_SUITE_P(Scales, ScriptsScaleWindowTest, ::testing::Values(1, 2));

TEST_F(ScriptsWindowTest, CharactersTypedOnTheKeyboardAreNeverDrawnAsTheFallbackGlyph) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  ASSERT_NO_FATAL_FAILURE(focusSearch(x));

  // A field that shows text (an empty one shows its hint in the frame that fills it), then Chinese, Arabic and
  // Hebrew letters that nothing on the page has drawn yet, all read by the next frame.
  x.typeText("a");
  ASSERT_TRUE(framesUntil([] { return test::findText("a").has_value(); }));
  for (const char32_t character : std::u32string(U"龍قצ")) x.typeCharacter(character);
  int fallbacks = 0;
  ASSERT_TRUE(framesUntil([&] {
    fallbacks += test::drawnStandIns().fallbacks;
    return test::findTextContaining("龍") && test::findTextContaining("ق") && test::findTextContaining("צ");
  })) << app->searchText;
  EXPECT_EQ(fallbacks, 0) << "frames drew \"?\" for a character typed";
}

TEST_F(ScriptsWindowTest, CyrillicTypedIntoTheSearchIsDrawnWithItsLetters) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  ASSERT_NO_FATAL_FAILURE(focusSearch(x));

  // Characters reach Dear ImGui as the window's own character events would bring them.
  ImGui::GetIO().AddInputCharactersUTF8("мой жук");
  app->windowWake.request();
  frame();
  ASSERT_STREQ(app->searchText, "мой жук");
  // In the frame right after the one that asked for the glyphs.
  frame();
  EXPECT_TRUE(test::findText("мойжук")) << "the field draws the letters, not \"???\"";
}

/// Ten projects named with 70 distinct Chinese characters each, in paths of four folders of 20, at display scales
/// where one screen of them needs more glyphs than the atlas starts with.
class LongNamesWindowTest : public SignedInWindowTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    displayScale = GetParam();
    unsigned int next = 0x4E00;
    for (int project = 0; project < 10; ++project) {
      names.push_back(test::ideographs(next, 70));
      next += 70;
      fs::path folder;
      for (int level = 0; level < 4; ++level, next += 20) {
        folder /= test::ideographs(next, 20);
      }
      folders.push_back(folder);
      addProject(names.back(), 10 - project, folder);
    }
    SignedInWindowTest::SetUp();
  }

  std::vector<std::string> names;
  std::vector<fs::path> folders;
};

TEST_P(LongNamesWindowTest, AScreenOfLongChineseNamesIsDrawnWholeInTheNextFrameAndTheWindowRests) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  // From the first frame that shows the names, each character stands in blank for one frame at most.
  int framesWithStandIns = 0;
  int longestRun = 0;
  const auto noteStandIns = [&] {
    const test::StandIns standIns = test::drawnStandIns();
    EXPECT_EQ(standIns.fallbacks, 0) << "no \"?\" stands in for a character";
    framesWithStandIns = standIns.placeholders > 0 ? framesWithStandIns + 1 : 0;
    longestRun = std::max(longestRun, framesWithStandIns);
    return standIns.placeholders == 0;
  };
  frame();
  noteStandIns();
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u);
  const std::string firstName = names.front().substr(0, 10 * 3);
  ASSERT_TRUE(framesUntil([&] {
    return noteStandIns() && app->signIn->state == SignInState::SignedIn && test::findTextContaining(firstName);
  }));
  EXPECT_LE(longestRun, 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(test::findTextContaining(names[i].substr(0, 10 * 3))) << "name " << i;
    EXPECT_TRUE(test::findTextContaining(folders[i].begin()->string())) << "path " << i;
  }
  // At rest: the frame after asks for no other, and nothing in it changed.
  frame();
  EXPECT_FALSE(host->integration->frameRequested);
  EXPECT_FALSE(host->integration->animationRequested);
  EXPECT_EQ(test::drawnStandIns().placeholders, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, LongNamesWindowTest, ::testing::Values(3, 4));

/// One project on the Projects page, whose menu stays open while the window changes size.
class RowMenuWindowTest : public SignedInWindowTest {
protected:
  void SetUp() override {
    addProject("Lighthouse Quay", 1);
    SignedInWindowTest::SetUp();
  }
};

TEST_F(RowMenuWindowTest, MenuFollowsItsRowThroughAShrinkAndIsBackInPlaceAfterAGrowBack) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  ASSERT_TRUE(x.hasXTest());
  frame();
  const unsigned long window = x.waitForWindow(kTitle, kBound);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(framesUntil(
      [&] { return app->signIn->state == SignInState::SignedIn && test::findText("Lighthouse Quay"); }));

  // The first row's dots lie 44 from the window's right edge, 124 from its top.
  constexpr int kDotsFromRight = 44;
  constexpr int kDotsY = 124;
  x.clickAt(window, 1180 - kDotsFromRight, kDotsY);
  const auto firstEntryFromDots = [](float width) -> std::optional<ImVec2> {
    const std::optional<ImRect> entry = test::findText("Open Project");
    if (!entry) {
      return std::nullopt;
    }
    return ImVec2(entry->Min.x - (width - kDotsFromRight), entry->Min.y - kDotsY);
  };
  std::optional<ImVec2> fresh;
  ASSERT_TRUE(framesUntil([&] { return (fresh = firstEntryFromDots(1180)).has_value(); }));
  x.movePointerAway();
  // The window as it stands once the pointer has left it and two frames in a row look alike.
  std::optional<x11test::Image> before;
  ASSERT_TRUE(framesUntil([&] {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointerGone = !ImRect(ImVec2(0, 0), io.DisplaySize).Contains(io.MousePos);
    std::optional<x11test::Image> now = x.capture(window);
    const bool settled = pointerGone && now && before && x11test::differingPixels(*before, *now) == 0;
    before = std::move(now);
    return settled;
  }));

  x.resize(window, 900, 560);
  EXPECT_TRUE(framesUntil([&] {
    const std::optional<ImVec2> held = firstEntryFromDots(900);
    return ImGui::GetIO().DisplaySize.x == 900 && held && held->x == fresh->x && held->y == fresh->y;
  })) << "the menu keeps its place by the dots";

  x.resize(window, 1180, 740);
  EXPECT_TRUE(framesUntil([&] {
    const std::optional<x11test::Image> now = x.capture(window);
    return now && x11test::differingPixels(*before, *now) == 0;
  })) << "grown back, the window with its menu looks as it did";
}

/// One project on the Projects page of the real window at display scales 1 and 2, given input while no frame
/// runs, as when the launcher is too busy to read it: the next frame reads all of it in one batch.
class InputAheadWindowTest : public SignedInWindowTest, public ::testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    displayScale = GetParam();
    addProject("Lighthouse Quay", 1);
    SignedInWindowTest::SetUp();
  }

  int scaled(int length) const { return length * displayScale; }

  /// Ends the input given ahead with a move to a corner of the window, and frames until the window has taken
  /// that move: everything given before it has been taken too.
  bool takeInputGivenAhead(X11Client& x, unsigned long window) {
    x.movePointer(window, 1, 1);
    return framesUntil([] {
      const ImVec2 pointer = ImGui::GetIO().MousePos;
      return pointer.x == 1.0f && pointer.y == 1.0f;
    });
  }

  /// Clicks the middle of `area` (window pixels).
  static void clickIn(X11Client& x, unsigned long window, const ImRect& area) {
    x.clickAt(window, static_cast<int>(area.GetCenter().x), static_cast<int>(area.GetCenter().y));
  }

  /// Where the New project dialog's name field lies, learnt by opening it and cancelling it.
  std::optional<ImRect> nameFieldOfTheDialog(X11Client& x, unsigned long window) {
    app->openNewProjectModal();
    app->windowWake.request();
    std::optional<ImRect> field;
    if (!framesUntil([&] { return (field = test::findText(kNameHint)).has_value(); })) return std::nullopt;
    const std::optional<ImRect> cancel = test::findText("Cancel");
    if (!cancel) return std::nullopt;
    clickIn(x, window, *cancel);
    if (!framesUntil([] { return !test::findText(kNameHint); })) return std::nullopt;
    return field;
  }

  static constexpr const char* kNameHint = "My ZARN project";
};

TEST_P(InputAheadWindowTest, AMenuEntryClickedRightAfterTheDotsIsChosen) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showLines(x, {"LighthouseQuay"});
  ASSERT_NE(window, 0u);
  // The dots lie 44 from the window's right edge, 124 from its top; the menu's entry is found by opening it once.
  const int dotsX = scaled(1180 - 44);
  const int dotsY = scaled(124);
  x.clickAt(window, dotsX, dotsY);
  std::optional<ImRect> entry;
  ASSERT_TRUE(framesUntil([&] { return (entry = test::findText("Add to Favorites")).has_value(); }));
  x.clickAt(window, scaled(600), scaled(600));
  ASSERT_TRUE(framesUntil([] { return !test::findText("Add to Favorites"); }));

  x.clickAt(window, dotsX, dotsY);
  clickIn(x, window, *entry);
  ASSERT_TRUE(takeInputGivenAhead(x, window));
  EXPECT_TRUE(app->settings->projects()[0].favorite);
}

TEST_P(InputAheadWindowTest, ANameTypedIntoTheNewProjectDialogRightAfterItsButtonIsKept) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showLines(x, {"+Newproject"});
  ASSERT_NE(window, 0u);
  const std::optional<ImRect> nameField = nameFieldOfTheDialog(x, window);
  ASSERT_TRUE(nameField);

  clickIn(x, window, *test::findText("+Newproject"));
  clickIn(x, window, *nameField);
  x.typeText("Quay");
  ASSERT_TRUE(takeInputGivenAhead(x, window));
  EXPECT_STREQ(app->newProjectName, "Quay");
}

TEST_P(InputAheadWindowTest, TextTypedRightAfterAClickOnTheSearchBoxsMagnifierIsAllKept) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showLines(x, {"Search"});
  ASSERT_NE(window, 0u);
  // The magnifier lies left of the hint, in the box but outside its text field.
  const ImRect hint = *test::findText("Search");
  x.clickAt(window, static_cast<int>(hint.Min.x) - scaled(16), static_cast<int>(hint.GetCenter().y));
  x.typeText("abc");
  x.tapKey("BackSpace");
  ASSERT_TRUE(takeInputGivenAhead(x, window));
  EXPECT_STREQ(app->searchText, "ab");
}

TEST_P(InputAheadWindowTest, TextTypedRightAfterTabGoesWholeToTheNextField) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showLines(x, {"LighthouseQuay"});
  ASSERT_NE(window, 0u);
  app->openNewProjectModal();
  app->windowWake.request();
  std::optional<ImRect> nameField;
  ASSERT_TRUE(framesUntil([&] { return (nameField = test::findText(kNameHint)).has_value(); }));
  clickIn(x, window, *nameField);
  ASSERT_TRUE(framesUntil([] { return ImGui::GetIO().WantTextInput; }));

  // Tab selects the whole location, which the text then replaces.
  x.tapKey("Tab");
  x.typeText("cd");
  ASSERT_TRUE(takeInputGivenAhead(x, window));
  EXPECT_STREQ(app->newProjectLocation, "cd");
}

INSTANTIATE_TEST_SUITE_P(Scales, InputAheadWindowTest, ::testing::Values(1, 2));


TEST_F(RestingWindowTest, ClicksActWhileALookWaitsOnTheFileSystemAndARemovedFolderShowsOnceItAnswers) {
  X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  const unsigned long window = showRows(x);
  ASSERT_NE(window, 0u);
  // The projects' folder stops answering, as a network mount may, while the window rests.
  test::LookupHold lookups(temp / "projects");
  lookups.hold(kBound);
  ASSERT_TRUE(lookups.waitUntilHeld(kBound));
  // Moved away by a call that looks nothing up, so that the test itself is not held.
  const fs::path gone = fs::path(projects[1].path).parent_path();
  ASSERT_EQ(std::rename(gone.c_str(), (temp / "moved").c_str()), 0);

  x.click(window, kInstallsRowLabel, kInstallsRowMiddle);
  ASSERT_TRUE(framesUntil([&] { return pixelIs(x, window, kRowRight, kInstallsRowMiddle, kActiveRow); }));
  EXPECT_GT(lookups.held(), 0) << "the click acted only once the file system answered";
  x.click(window, kInstallsRowLabel, kProjectsRowMiddle);
  ASSERT_TRUE(framesUntil([&] { return pixelIs(x, window, kRowRight, kProjectsRowMiddle, kActiveRow); }));
  EXPECT_GT(lookups.held(), 0) << "the click acted only once the file system answered";
  EXPECT_FALSE(test::findTextContaining("-missing"));

  lookups.release();
  EXPECT_TRUE(framesUntilWithoutInput(x, window, [] { return test::findTextContaining("-missing").has_value(); }));
}

} // namespace
} // namespace zarn
