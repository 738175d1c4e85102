#include "DrawnText.h"
#include "LauncherFixture.h"

#include "state/LauncherSettings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace zarn::test {
namespace {

namespace fs = std::filesystem;

// Where the page puts things in the harness's 1180 × 740 window at scale 1.
constexpr float kListTop = 98.0f;
constexpr float kRowPitch = 62.0f;
const ImVec2 kSearchMagnifier(670, 32);
const ImVec2 kClearCross(851, 32);
const ImVec2 kFavouritesHeader(248, 79);
const ImVec2 kPlatformHeader(790, 79);
const ImVec2 kNameHeader(290, 79);

constexpr ImU32 kNameColour = 0xFFF0F0F0;
constexpr ImU32 kMissingNameColour = 0xFF4444EF;
constexpr ImU32 kMissingPathColour = 0xFF7878EF;
constexpr ImU32 kFavouriteStar = 0xFF24BFFB;
constexpr ImU32 kPrimaryFill = 0xFFFD6E0D;
constexpr ImU32 kEmptyTitle = 0xFFE6E6E6;

/// Whether glyphs whose ink spans `bounds` belong to a line of text whose top is `lineTop`: the ink of a
/// capital starts a few pixels below the line's top.
::testing::AssertionResult textLineAt(const std::optional<ImRect>& bounds, float lineTop) {
  if (!bounds) {
    return ::testing::AssertionFailure() << "nothing drawn in that colour";
  }
  if (bounds->Min.y < lineTop - 0.5f || bounds->Min.y > lineTop + 6.0f) {
    return ::testing::AssertionFailure() << "ink starts at " << bounds->Min.y << ", line at " << lineTop;
  }
  return ::testing::AssertionSuccess();
}

float rowTop(int row) { return kListTop + kRowPitch * static_cast<float>(row); }
ImVec2 rowBody(int row) { return ImVec2(500, rowTop(row) + 26); }
ImVec2 rowStar(int row) { return ImVec2(248, rowTop(row) + 26); }
/// The menu dots of a row while the list has no scroll bar.
ImVec2 rowDots(int row, float windowWidth = 1180) { return ImVec2(windowWidth - 16 - 28, rowTop(row) + 26); }
/// Where the platform column starts in a window of that width, right of the sidebar and inside the page's margins.
float platformColumn(float windowWidth) { return 226 + 0.58f * (windowWidth - 210 - 32); }

ImGuiContext& context() { return *ImGui::GetCurrentContext(); }

/// The Projects page alone in a full window, on a launcher without configuration, over a "Launcher.conf"
/// written before the launcher starts.
class ProjectsPageTest : public LauncherFixture {
protected:
  void SetUp() override {
    LauncherFixture::SetUp();
    writeConfiguration(false);
  }

  /// A project whose folder exists (its project file does not need to).
  ProjectRecord existing(const std::string& name, std::int64_t lastOpened) {
    const fs::path folder = temp / "projects" / name;
    fs::create_directories(folder);
    return record(name, (folder / (name + ".telvorproj")).string(), lastOpened);
  }

  ProjectRecord missing(const std::string& name, std::int64_t lastOpened) {
    return record(name, (temp / "gone" / name / (name + ".telvorproj")).string(), lastOpened);
  }

  static ProjectRecord record(const std::string& name, const std::string& path, std::int64_t lastOpened) {
    ProjectRecord project;
    project.name = name;
    project.path = path;
    project.lastOpened = lastOpened;
    return project;
  }

  void start(const ProjectList& projects) {
    LauncherSettings stored;
    stored.setProjects(projects);
    ASSERT_TRUE(stored.save());
    makeApp();
  }

  void pageFrame(ImVec2 mouse, bool leftDown = false) {
    ui->setMouse(mouse, leftDown);
    ui->windowFrame([this] { app->drawProjectsPage(); });
  }

  /// Page frames until the last one drew the outside watch's answer for its rows: a row shows as missing exactly
  /// when its folder is gone. The folders are looked at on the watch's own thread.
  void framesUntilLooked(ImVec2 mouse = ImVec2(-100, -100)) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto answered = [this] {
      return std::all_of(app->projectPathsInView.begin(), app->projectPathsInView.end(), [this](const std::string& path) {
        return app->outsideView.projectMissing(path) != fs::exists(fs::path(path).parent_path());
      });
    };
    do {
      pageFrame(mouse);
      if (answered()) return;
    } while (std::chrono::steady_clock::now() < deadline);
    FAIL() << "the rows in view were not looked at";
  }

  /// Press and release; the last frame drawn is the one of the click.
  void clickAt(ImVec2 at) {
    pageFrame(at);
    pageFrame(at, true);
    pageFrame(at);
  }

  void rightClickAt(ImVec2 at) {
    pageFrame(at);
    ImGui::GetIO().MouseDown[1] = true;
    pageFrame(at);
    ImGui::GetIO().MouseDown[1] = false;
    pageFrame(at);
  }

  void pressEscape() {
    ImGuiIO& io = ImGui::GetIO();
    // The key index the window's GLFW back end maps Escape to.
    io.KeyMap[ImGuiKey_Escape] = 256;
    io.KeysDown[256] = true;
    pageFrame(kSearchMagnifier);
    io.KeysDown[256] = false;
    pageFrame(kSearchMagnifier);
  }

  /// The open context menu's window; null when no menu is open.
  static ImGuiWindow* openMenu() {
    return context().OpenPopupStack.empty() ? nullptr : context().OpenPopupStack.back().Window;
  }

  /// A point on the last entry of the open menu, "Remove From List".
  static ImVec2 lastMenuEntry(const ImGuiWindow& menu) {
    return ImVec2(menu.Pos.x + menu.WindowPadding.x + 10,
                  menu.Pos.y + menu.Size.y - menu.WindowPadding.y - context().FontSize / 2);
  }

  /// A point on the entry `k` (from 0) of the open menu, above its separator.
  static ImVec2 menuEntry(const ImGuiWindow& menu, int k) {
    const float pitch = context().FontSize + context().Style.ItemSpacing.y;
    return ImVec2(menu.Pos.x + menu.WindowPadding.x + 10,
                  menu.Pos.y + menu.WindowPadding.y + pitch * static_cast<float>(k) + context().FontSize / 2);
  }

  /// Whether an open was attempted: it either reports through the modal or, while an editor runs, the banner.
  bool openAttempted() const { return app->openErrorRequested || !app->statusBanner.empty(); }

  std::vector<std::string> storedNames() const {
    LauncherSettings reloaded;
    reloaded.load();
    std::vector<std::string> names;
    for (const ProjectRecord& project : reloaded.projects()) {
      names.push_back(project.name);
    }
    return names;
  }
};

TEST_F(ProjectsPageTest, RowsShowTheirNamesAndAMissingProjectInRed) {
  start({existing("alpha", 3), missing("beta", 2), existing("gamma", 1)});
  framesUntilLooked();
  const auto names = ui->boundsOfColour(kNameColour);
  const auto missingName = ui->boundsOfColour(kMissingNameColour);
  EXPECT_TRUE(textLineAt(names, rowTop(0) + 8)) << "a folder without its project file still exists";
  EXPECT_GT(names->Max.y, rowTop(2) + 8);
  EXPECT_TRUE(textLineAt(missingName, rowTop(1) + 8));
  EXPECT_NEAR(missingName->Min.x, 210 + 16 + 54, 2.0f);
  EXPECT_TRUE(textLineAt(ui->boundsOfColour(kMissingPathColour), rowTop(1) + 28));
}

TEST_F(ProjectsPageTest, BannerMovesTheTableDown) {
  start({existing("alpha", 1)});
  app->statusBanner = "ZARN Editor is already open.";
  pageFrame(ImVec2(-100, -100));
  EXPECT_TRUE(textLineAt(ui->boundsOfColour(kNameColour), rowTop(0) + 40 + 8));
  EXPECT_TRUE(ui->drewColour(0xFF24BFFB));
}

TEST_F(ProjectsPageTest, StarTogglesTheFavouriteAndSavesWithoutOpening) {
  start({existing("alpha", 2), existing("beta", 1)});
  clickAt(rowStar(1));
  EXPECT_TRUE(app->settings->projects()[1].favorite);
  EXPECT_FALSE(app->settings->projects()[0].favorite);
  LauncherSettings reloaded;
  ASSERT_TRUE(reloaded.load());
  EXPECT_TRUE(reloaded.projects()[1].favorite);
  EXPECT_FALSE(openAttempted());
  EXPECT_EQ(app->currentPage, LauncherPage::Projects);

  pageFrame(ImVec2(-100, -100));
  const auto star = ui->boundsOfColour(kFavouriteStar);
  ASSERT_TRUE(star);
  EXPECT_NEAR(star->GetCenter().y, rowTop(1) + 26, 2.0f);

  clickAt(rowStar(1));
  EXPECT_FALSE(app->settings->projects()[1].favorite);
}

TEST_F(ProjectsPageTest, ClickOnARowOpensItButNotWhenItsFolderIsMissing) {
  start({missing("gone", 2), existing("here", 1)});
  framesUntilLooked();
  clickAt(rowBody(0));
  EXPECT_FALSE(openAttempted());
  EXPECT_EQ(app->currentPage, LauncherPage::Projects);
  clickAt(rowBody(1));
  EXPECT_TRUE(openAttempted());
}

TEST_F(ProjectsPageTest, RightClickOnTheStarOpensTheRowsMenu) {
  start({existing("alpha", 1)});
  rightClickAt(rowStar(0));
  EXPECT_NE(openMenu(), nullptr);
  EXPECT_FALSE(app->settings->projects()[0].favorite);
  EXPECT_FALSE(openAttempted());
}

TEST_F(ProjectsPageTest, DotsOpenTheMenuWhoseEntriesNeedAnExistingFolder) {
  start({missing("gone", 2), existing("here", 1)});
  framesUntilLooked();
  clickAt(rowDots(1));
  const ImGuiWindow* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  pageFrame(ImVec2(-100, -100));
  clickAt(menuEntry(*menu, 2));
  EXPECT_EQ(openedUrl(), (temp / "projects" / "here").string()) << "\"Show in File Manager\" opens the folder";
  EXPECT_EQ(openMenu(), nullptr);

  clickAt(rowDots(0));
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  pageFrame(ImVec2(-100, -100));
  clickAt(menuEntry(*menu, 0));
  EXPECT_FALSE(openAttempted()) << "\"Open Project\" is disabled for a missing project";
  EXPECT_NE(openMenu(), nullptr);
  clickAt(menuEntry(*menu, 1));
  EXPECT_TRUE(app->settings->projects()[0].favorite) << "\"Add to Favorites\" works for a missing project";
}

TEST_F(ProjectsPageTest, RemoveFromListRedrawsLaterRowsFromTheShorterListInTheSameFrame) {
  ProjectRecord first = existing("alpha", 3);
  first.favorite = true;
  start({first, existing("beta", 2), missing("gamma", 1)});
  framesUntilLooked();
  ASSERT_TRUE(textLineAt(ui->boundsOfColour(kMissingNameColour), rowTop(2) + 8));

  rightClickAt(rowBody(0));
  const ImGuiWindow* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  pageFrame(ImVec2(-100, -100));
  clickAt(lastMenuEntry(*menu));

  // In the frame of the removal the row after it already draws the record now at its index, and the last
  // row, now past the end, draws nothing.
  EXPECT_TRUE(textLineAt(ui->boundsOfColour(kMissingNameColour), rowTop(1) + 8));
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"beta", "gamma"}));
  EXPECT_TRUE(fs::is_directory(temp / "projects" / "alpha")) << "removing touches no project file";
  EXPECT_EQ(openMenu(), nullptr);

  pageFrame(ImVec2(-100, -100));
  EXPECT_LT(ui->boundsOfColour(kNameColour)->Max.y, rowTop(1));
  EXPECT_TRUE(textLineAt(ui->boundsOfColour(kMissingNameColour), rowTop(1) + 8));
}

TEST_F(ProjectsPageTest, ClearCrossEmptiesTheSearchWithoutFocusingTheField) {
  start({existing("alpha", 2), missing("beta", 1)});
  std::strcpy(app->searchText, "alp");
  pageFrame(ImVec2(-100, -100));
  EXPECT_FALSE(ui->drewColour(kMissingNameColour));

  clickAt(kClearCross);
  EXPECT_STREQ(app->searchText, "");
  framesUntilLooked(kClearCross);
  EXPECT_EQ(context().ActiveId, 0u);
  EXPECT_TRUE(ui->drewColour(kMissingNameColour));
}

TEST_F(ProjectsPageTest, ClickInTheBoxFocusesTheFieldAndEscapeEmptiesIt) {
  start({existing("alpha", 2), missing("beta", 1)});
  clickAt(kSearchMagnifier);
  // Dear ImGui hands a focus request on through its navigation, which takes another frame.
  pageFrame(kSearchMagnifier);
  ASSERT_NE(context().ActiveId, 0u) << "the field took the keyboard";

  ImGui::GetIO().AddInputCharactersUTF8("BET");
  pageFrame(kSearchMagnifier);
  EXPECT_STREQ(app->searchText, "BET");
  framesUntilLooked(kSearchMagnifier);
  EXPECT_FALSE(ui->drewColour(kNameColour));
  EXPECT_TRUE(ui->drewColour(kMissingNameColour));

  pressEscape();
  EXPECT_STREQ(app->searchText, "");
  EXPECT_TRUE(ui->drewColour(kNameColour));
}

TEST_F(ProjectsPageTest, CharactersTypedIntoTheSearchAreNeverTheFallbackGlyph) {
  start({existing("alpha", 2)});
  clickAt(kSearchMagnifier);
  pageFrame(kSearchMagnifier);
  ASSERT_NE(context().ActiveId, 0u) << "the field took the keyboard";
  // One character a frame, each new to the fonts, each frame looked at.
  std::string typed;
  for (const char* character : {"王", "ד", "م", "明"}) {
    ImGui::GetIO().AddInputCharactersUTF8(character);
    pageFrame(kSearchMagnifier);
    EXPECT_EQ(drawnStandIns().fallbacks, 0) << "in the frame " << character << " was typed";
    typed += character;
  }
  pageFrame(kSearchMagnifier);
  EXPECT_EQ(drawnStandIns().fallbacks, 0);
  EXPECT_TRUE(findText(typed)) << "drawn whole in the frame after the last";
}

TEST_F(ProjectsPageTest, EscapeEmptiesTextThatWasThereBeforeTheEdit) {
  start({existing("alpha", 2), missing("beta", 1)});
  std::strcpy(app->searchText, "B");
  // A click on the field itself puts the cursor after the text.
  clickAt(ImVec2(800, 32));
  ImGui::GetIO().AddInputCharactersUTF8("ET");
  pageFrame(ImVec2(800, 32));
  ASSERT_STREQ(app->searchText, "BET");

  pressEscape();
  EXPECT_STREQ(app->searchText, "") << "not only the edit is undone";
}

TEST_F(ProjectsPageTest, SearchOfOnlySpacesShowsEveryRow) {
  start({existing("alpha", 2), missing("beta", 1)});
  std::strcpy(app->searchText, "  \t ");
  framesUntilLooked();
  EXPECT_TRUE(ui->drewColour(kNameColour));
  EXPECT_TRUE(ui->drewColour(kMissingNameColour));
  EXPECT_FALSE(ui->drewColour(kEmptyTitle));
}

TEST_F(ProjectsPageTest, EmptyListOffersImportAndNewProject) {
  start({});
  pageFrame(ImVec2(-100, -100));
  EXPECT_TRUE(ui->drewColour(kEmptyTitle));
  // "+ New project" both in the toolbar and, lower down, in the empty state.
  const auto primary = ui->boundsOfColour(kPrimaryFill);
  ASSERT_TRUE(primary);
  EXPECT_LT(primary->Min.y, 50.0f);
  EXPECT_GT(primary->Max.y, 400.0f);
}

TEST_F(ProjectsPageTest, SearchWithoutMatchesOffersClearSearch) {
  start({existing("alpha", 1)});
  std::strcpy(app->searchText, "zzz");
  pageFrame(ImVec2(-100, -100));
  EXPECT_TRUE(ui->drewColour(kEmptyTitle));
  EXPECT_FALSE(ui->drewColour(kNameColour));
  EXPECT_LT(ui->boundsOfColour(kPrimaryFill)->Max.y, 50.0f) << "no \"+ New project\" in this empty state";

  // "Clear search": 120 wide, centred on the page, its top 76 below 0.38 of the list's height.
  const float listHeight = 740 - kListTop - 12;
  clickAt(ImVec2(210 + 970 / 2.0f, kListTop + 0.38f * listHeight + 76 + 17));
  EXPECT_STREQ(app->searchText, "");
  pageFrame(ImVec2(-100, -100));
  EXPECT_TRUE(ui->drewColour(kNameColour));
}

TEST_F(ProjectsPageTest, HeadersChooseTheOrder) {
  start({existing("alpha", 1)});
  clickAt(kNameHeader);
  clickAt(kNameHeader);
  EXPECT_EQ(app->sortColumn, ProjectSortColumn::Name);
  EXPECT_FALSE(app->sortAscending);
  clickAt(kPlatformHeader);
  EXPECT_EQ(app->sortColumn, ProjectSortColumn::Platform);
  EXPECT_TRUE(app->sortAscending);
  clickAt(kPlatformHeader);
  EXPECT_FALSE(app->sortAscending);

  clickAt(kFavouritesHeader);
  EXPECT_TRUE(app->favoritesFirst);
  EXPECT_EQ(app->sortColumn, ProjectSortColumn::Platform);
  clickAt(kFavouritesHeader);
  EXPECT_FALSE(app->favoritesFirst);
}

TEST_F(ProjectsPageTest, RowsOutOfViewDrawNothingUntilScrolledTo) {
  ProjectList projects;
  for (int i = 0; i < 29; ++i) {
    projects.push_back(existing("p" + std::to_string(i), 100 - i));
  }
  projects.push_back(missing("last", 1));
  start(projects);
  // The list learns its height in its first frame and scrolls from the next.
  pageFrame(rowBody(3));
  pageFrame(rowBody(3));
  EXPECT_FALSE(ui->drewColour(kMissingNameColour));

  ImGui::GetIO().MouseWheel = -100.0f;
  pageFrame(rowBody(3));
  framesUntilLooked(rowBody(3));
  EXPECT_TRUE(ui->drewColour(kMissingNameColour));
}

/// How a row's menu is opened at a point that depends on the window's width.
struct MenuOpening {
  const char* name;
  ImGuiMouseButton button;
  ImVec2 (*at)(float windowWidth);
};

const MenuOpening kMenuOpenings[] = {
    {"Dots", ImGuiMouseButton_Left, [](float width) { return rowDots(1, width); }},
    {"RightClickOnTheName", ImGuiMouseButton_Right, [](float) { return ImVec2(300, rowTop(1) + 20); }},
    {"RightClickOnThePlatform", ImGuiMouseButton_Right,
     [](float width) { return ImVec2(std::floor(platformColumn(width)) + 20, rowTop(1) + 20); }},
};

class RowMenuTest : public ProjectsPageTest, public ::testing::WithParamInterface<MenuOpening> {
protected:
  void resize(ImVec2 size) {
    ImGui::GetIO().DisplaySize = size;
    settle();
  }

  /// Opens the menu as the case says and lets it appear, where Dear ImGui places a popup.
  void openMenuAt(ImVec2 at) {
    if (GetParam().button == ImGuiMouseButton_Left) {
      clickAt(at);
    } else {
      rightClickAt(at);
    }
    // Measured in the frame of the click, drawn from the next.
    pageFrame(ImVec2(-100, -100));
  }

  /// A few frames with the mouse away, so that the menu has been measured and placed.
  void settle() {
    for (int k = 0; k < 3; ++k) {
      pageFrame(ImVec2(-100, -100));
    }
  }

  /// The open menu's top left corner from the point it was opened at, checked to lie inside the display.
  static ImVec2 menuFrom(ImVec2 at) {
    const ImGuiWindow* menu = openMenu();
    if (!menu) {
      ADD_FAILURE() << "no menu is open";
      return ImVec2(-1, -1);
    }
    EXPECT_FALSE(menu->Hidden) << "the menu is drawn";
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    EXPECT_TRUE(ImRect(ImVec2(0, 0), display).Contains(menu->Rect())) << "the menu stays inside the window";
    return ImVec2(menu->Pos.x - at.x, menu->Pos.y - at.y);
  }
};

TEST_P(RowMenuTest, MenuKeepsItsPlaceOnItsRowAtEverySizeAsIfFreshlyOpened) {
  start({existing("alpha", 2), existing("beta", 1)});
  // Widths 50 apart, so that the platform column starts at the same fraction of a pixel in each, as the whole
  // pixel a fresh menu opens at keeps the same distance from it.
  const ImVec2 sizes[] = {ImVec2(1180, 740), ImVec2(880, 560), ImVec2(2380, 1300)};
  const auto openedAt = [](ImVec2 size) { return GetParam().at(size.x); };

  std::vector<ImVec2> fresh;
  for (const ImVec2 size : sizes) {
    resize(size);
    openMenuAt(openedAt(size));
    fresh.push_back(menuFrom(openedAt(size)));
    settle();
    const ImVec2 held = menuFrom(openedAt(size));
    EXPECT_EQ(held.x, fresh.back().x) << "held to its row, the menu stays where it appeared";
    EXPECT_EQ(held.y, fresh.back().y);
    clickAt(ImVec2(400, 20));
    ASSERT_EQ(openMenu(), nullptr);
  }

  resize(sizes[0]);
  openMenuAt(openedAt(sizes[0]));
  const ImGuiWindow* menu = openMenu();
  for (const std::size_t k : {1u, 2u, 0u}) {
    resize(sizes[k]);
    ASSERT_EQ(openMenu(), menu) << "the same menu stays open";
    const ImVec2 held = menuFrom(openedAt(sizes[k]));
    EXPECT_EQ(held.x, fresh[k].x) << "at width " << sizes[k].x;
    EXPECT_EQ(held.y, fresh[k].y) << "at width " << sizes[k].x;
    EXPECT_EQ(held.x, fresh[0].x) << "where the menu hangs from its row does not depend on the width";
    EXPECT_EQ(held.y, fresh[0].y);
  }
}

INSTANTIATE_TEST_SUITE_P(Openings, RowMenuTest, ::testing::ValuesIn(kMenuOpenings),
                         [](const ::testing::TestParamInfo<MenuOpening>& opening) { return opening.param.name; });

/// What takes a row with an open menu off the screen.
enum class RowLeaves {
  ScrolledAway,
  ScrolledPastWhereItOpened,
  WindowShrunk,
  FilteredOut,
  EverythingFilteredOut,
  ListShortened,
};

struct RowLeaving {
  const char* name;
  RowLeaves how;
};

const RowLeaving kRowLeavings[] = {
    {"ScrolledAway", RowLeaves::ScrolledAway},
    {"ScrolledPastWhereItOpened", RowLeaves::ScrolledPastWhereItOpened},
    {"WindowShrunk", RowLeaves::WindowShrunk},
    {"FilteredOut", RowLeaves::FilteredOut},
    {"EverythingFilteredOut", RowLeaves::EverythingFilteredOut},
    {"ListShortened", RowLeaves::ListShortened},
};

class RowMenuLeavingTest : public ProjectsPageTest, public ::testing::WithParamInterface<RowLeaving> {
protected:
  static ImGuiWindow* listWindow() {
    for (ImGuiWindow* window : context().Windows) {
      if (std::strstr(window->Name, "##ProjectsTableList")) {
        return window;
      }
    }
    ADD_FAILURE() << "no list window";
    return nullptr;
  }
};

TEST_P(RowMenuLeavingTest, MenuClosesOnceWhereItOpenedLeavesTheList) {
  ProjectList projects;
  for (int i = 0; i < 30; ++i) {
    projects.push_back(existing("p" + std::to_string(i), 100 - i));
  }
  start(projects);
  pageFrame(ImVec2(-100, -100));
  const int row = 8;
  rightClickAt(rowBody(row));
  pageFrame(ImVec2(-100, -100));
  ASSERT_NE(openMenu(), nullptr);

  switch (GetParam().how) {
  case RowLeaves::ScrolledAway:
    ImGui::GetIO().MouseWheel = -100.0f;
    pageFrame(rowBody(2));
    break;
  case RowLeaves::ScrolledPastWhereItOpened:
    // The row's upper part, where the menu opened, above the list's top; its lower part still in view.
    ImGui::SetScrollY(listWindow(), rowTop(row) - kListTop + 40);
    break;
  case RowLeaves::WindowShrunk:
    ImGui::GetIO().DisplaySize = ImVec2(1180, 400);
    break;
  case RowLeaves::FilteredOut:
    std::strcpy(app->searchText, "p1");
    break;
  case RowLeaves::EverythingFilteredOut:
    std::strcpy(app->searchText, "zzz");
    break;
  case RowLeaves::ListShortened:
    projects.resize(static_cast<std::size_t>(row));
    app->settings->setProjects(projects);
    break;
  }
  pageFrame(ImVec2(-100, -100));
  pageFrame(ImVec2(-100, -100));
  EXPECT_EQ(openMenu(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, RowMenuLeavingTest, ::testing::ValuesIn(kRowLeavings),
                         [](const ::testing::TestParamInfo<RowLeaving>& leaving) { return leaving.param.name; });

} // namespace
} // namespace zarn::test

namespace zarn::test {
namespace {

// Each text is drawn from the frame after the one that first showed it, which asked for its glyphs.
TEST_F(ProjectsPageTest, RightToLeftNamesAndFoldersAreDrawnInVisualOrder) {
  start({existing("שלום", 2), existing("محمد", 1)});
  pageFrame(ImVec2(-100, -100));
  pageFrame(ImVec2(-100, -100));
  EXPECT_TRUE(findText("םולש", kNameColour)) << "the first letter, ש, is drawn rightmost";
  EXPECT_TRUE(findText("\uFEAA\uFEE4\uFEA4\uFEE3", kNameColour)) << "the letters take their joined forms";
  EXPECT_TRUE(findTextContaining("/projects/םולש/")) << "the folders keep their order";
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"שלום", "محمد"})) << "only what is drawn changes";
}

TEST_F(ProjectsPageTest, TypedCyrillicSearchIsDrawnWithItsLetters) {
  start({existing("alpha", 1)});
  clickAt(kSearchMagnifier);
  pageFrame(kSearchMagnifier);
  ImGui::GetIO().AddInputCharactersUTF8("мой жук");
  pageFrame(kSearchMagnifier);
  pageFrame(kSearchMagnifier);
  ASSERT_STREQ(app->searchText, "мой жук");
  EXPECT_TRUE(findText("мойжук")) << "the field draws every letter whole, not \"???\"";
}

} // namespace
} // namespace zarn::test
