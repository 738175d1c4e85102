/*
 * Tests openProject and findEditorExecutable, each on a fresh launcher built by the fixture. A
 * successful start moves the project to the top and saves the list. A launch within the last
 * moments is refused with a banner. A missing folder or an unstartable editor raises the error
 * popup. A missing editor leads to the Installs page without waiting. The search test places an
 * editor in every location and removes them one by one.
 */
#include "ProjectActionsFixture.h"

#include <ctime>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

constexpr const char* kAlreadyOpen = "ZARN Editor is already open.";
constexpr const char* kNotInstalled = "ZARN Editor is not installed and automatic installation is not configured.";

using ProjectOpeningTest = ProjectActionsFixture;

TEST_F(ProjectOpeningTest, OpenStartsTheEditorOnTheProjectAndMovesItFirst) {
  const fs::path editor = useStubEditorFromEnvironment();
  LauncherApp& launcher = makeApp();
  const ProjectRecord newer = makeProject("Newer", 200);
  // The second project is opened, so the test also shows the chosen row moving from index 1 to
  // index 0.
  const ProjectRecord older = makeProject("Older \xc3\xa4", 100);
  launcher.settings->setProjects({newer, older});
  launcher.statusBanner = "earlier banner";

  // before and after bracket the launch, so lastLaunchTime must be one of the seconds in between.
  const std::int64_t before = std::time(nullptr);
  launcher.openProject(1);
  const std::int64_t after = std::time(nullptr);

  const RecordedRun run = editorRun();
  ASSERT_TRUE(run.found);
  EXPECT_EQ(run.arguments, std::vector<std::string>{older.path});
  ASSERT_EQ(run.moreLines.size(), 1u);
  // The extra recorded line comes from pwd -P, so the editor runs in the canonical folder that
  // holds it.
  EXPECT_EQ(run.moreLines[0], fs::canonical(editor.parent_path()).string());

  EXPECT_GE(launcher.lastLaunchTime, before);
  EXPECT_LE(launcher.lastLaunchTime, after);
  ASSERT_EQ(launcher.settings->projects().size(), 2u);
  EXPECT_EQ(launcher.settings->projects()[0].path, older.path);
  EXPECT_EQ(launcher.settings->projects()[0].lastOpened, launcher.lastLaunchTime);
  // Reading Launcher.conf back shows that the reordered list was saved, not only kept in memory.
  EXPECT_EQ(savedProjects(), launcher.settings->projects());
  EXPECT_TRUE(launcher.statusBanner.empty());
  EXPECT_FALSE(launcher.openErrorRequested);
}

TEST_F(ProjectOpeningTest, RecentLaunchAttemptRefusesWithTheBanner) {
  useStubEditorFromEnvironment();
  LauncherApp& launcher = makeApp();
  launcher.settings->setProjects({makeProject("Demo", 100)});
  const std::int64_t now = std::time(nullptr);
  // A launch time equal to the current second counts as recent, so openProject refuses and changes
  // nothing.
  launcher.lastLaunchTime = now;

  launcher.openProject(0);

  EXPECT_EQ(launcher.statusBanner, kAlreadyOpen);
  EXPECT_EQ(launcher.lastLaunchTime, now);
  EXPECT_EQ(launcher.settings->projects()[0].lastOpened, 100);
  EXPECT_FALSE(launcher.openErrorRequested);
  // No settings file appears, so a refused open writes nothing to disk.
  EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(ProjectOpeningTest, LaunchTwoSecondsAgoNoLongerRefuses) {
  useStubEditorFromEnvironment();
  LauncherApp& launcher = makeApp();
  launcher.settings->setProjects({makeProject("Demo", 100)});
  launcher.lastLaunchTime = static_cast<std::int64_t>(std::time(nullptr)) - 2;

  launcher.openProject(0);

  EXPECT_TRUE(editorRun().found);
  EXPECT_TRUE(launcher.statusBanner.empty());
}

TEST_F(ProjectOpeningTest, IndexOutsideTheListDoesNothing) {
  useStubEditorFromEnvironment();
  LauncherApp& launcher = makeApp();
  launcher.settings->setProjects({makeProject("Demo", 100)});
  // A recent launch would show the banner if the already-open rule were reached.
  launcher.lastLaunchTime = std::time(nullptr);
  // With a single project, both -1 and 1 lie outside the list, and neither reaches the banner or a
  // page change.
  for (const std::int32_t index : {-1, 1}) {
    launcher.openProject(index);
    EXPECT_TRUE(launcher.statusBanner.empty()) << index;
    EXPECT_EQ(launcher.currentPage, LauncherPage::Projects) << index;
  }
}

TEST_F(ProjectOpeningTest, WaitingProjectOnlyShowsTheInstallsPage) {
  useStubEditorFromEnvironment();
  LauncherApp& launcher = makeApp();
  launcher.settings->setProjects({makeProject("Demo", 100)});
  // Another project already waits for an installation. The new request only switches the page and
  // leaves that wait and the launch time untouched.
  launcher.pendingOpenPath = "/waiting/Other.telvorproj";

  launcher.openProject(0);

  EXPECT_EQ(launcher.currentPage, LauncherPage::Installs);
  EXPECT_EQ(launcher.pendingOpenPath, "/waiting/Other.telvorproj");
  EXPECT_EQ(launcher.lastLaunchTime, 0);
  EXPECT_TRUE(launcher.statusBanner.empty());
}

TEST_F(ProjectOpeningTest, DeletedProjectFolderIsReportedAndKept) {
  useStubEditorFromEnvironment();
  LauncherApp& launcher = makeApp();
  const ProjectRecord gone = makeProject("Gone", 100);
  // Removing the parent folder also removes the project file, yet the record must remain in the
  // list.
  fs::remove_all(fs::path(gone.path).parent_path());
  launcher.settings->setProjects({gone});

  launcher.openProject(0);

  EXPECT_TRUE(launcher.openErrorRequested);
  EXPECT_EQ(launcher.openErrorText, "The project no longer exists:\n" + gone.path);
  EXPECT_EQ(launcher.lastLaunchTime, 0);
  EXPECT_EQ(launcher.settings->projects(), ProjectList{gone});
}

TEST_F(ProjectOpeningTest, EditorThatCannotStartIsReportedAndStillHoldsOffTheNextAttempt) {
  // A file without any execute permission cannot be started, not even by root.
  writeFile(temp / "telvor" / "editor", "not a program");
  environment.set("TELVOR_DIR", (temp / "telvor").string());
  LauncherApp& launcher = makeApp();
  const ProjectRecord demo = makeProject("Demo", 100);
  launcher.settings->setProjects({demo});

  launcher.openProject(0);

  EXPECT_TRUE(launcher.openErrorRequested);
  EXPECT_EQ(launcher.openErrorText, "Starting the editor process failed (error 13).");
  // The launch time is set even though the start failed, which is why the second attempt below
  // meets the already-open refusal.
  EXPECT_GT(launcher.lastLaunchTime, 0);
  EXPECT_EQ(launcher.settings->projects(), ProjectList{demo});

  // Cleared so that the following check sees only what the second attempt sets.
  launcher.openErrorRequested = false;
  launcher.openProject(0);
  EXPECT_EQ(launcher.statusBanner, kAlreadyOpen);
  EXPECT_FALSE(launcher.openErrorRequested);
}

struct NoEditorCase {
  const char* name;
  // When configured is false no launcher_config.json is written, and manifestUrl is ignored.
  bool configured;
  const char* manifestUrl;
};

class NoEditorTest : public ProjectActionsFixture, public ::testing::WithParamInterface<NoEditorCase> {};

TEST_P(NoEditorTest, ShowsTheInstallsPageAndTheModalAndWaitsForNothing) {
  if (GetParam().configured) writeConfiguration(GetParam().manifestUrl);
  LauncherApp& launcher = makeApp();
  launcher.settings->setProjects({makeProject("Demo", 100)});

  launcher.openProject(0);

  EXPECT_TRUE(launcher.openErrorRequested);
  EXPECT_EQ(launcher.openErrorText, kNotInstalled);
  EXPECT_EQ(launcher.currentPage, LauncherPage::Installs);
  EXPECT_TRUE(launcher.pendingOpenPath.empty());
  EXPECT_EQ(launcher.lastLaunchTime, 0);
  // Without a usable manifest URL the launcher may have no update manager. When it has one, it
  // must still be idle.
  if (launcher.updateManager) {
    EXPECT_EQ(launcher.updateManager->state(), EditorUpdateState::Idle) << "no check was started";
  }
}

// Three ways of having no usable update source: no configuration file, a configuration without the
// URL, and one with a placeholder URL.
INSTANTIATE_TEST_SUITE_P(
    Configurations, NoEditorTest,
    ::testing::Values(NoEditorCase{"LauncherNotConfigured", false, ""},
                      NoEditorCase{"NoManifestUrl", true, ""},
                      NoEditorCase{"PlaceholderManifestUrl", true, "https://updates.example/YOUR_MANIFEST.json"}),
    [](const ::testing::TestParamInfo<NoEditorCase>& caseInfo) { return std::string(caseInfo.param.name); });

// The places in the order they are searched; each is taken away in turn to show the next.
TEST_F(ProjectOpeningTest, FindEditorExecutableSearchesInItsOrder) {
  // Written without a URL, so the launcher starts with a configuration but no manifest address.
  writeConfiguration();
  LauncherApp& launcher = makeApp();
  launcher.settings->setInstallPath((temp / "install").string());
  environment.set("TELVOR_DIR", (temp / "telvor").string());
  // Highest priority first: TELVOR_DIR's bin folder, then the install path's editor folder, then
  // folders at and above the launcher.
  const std::vector<fs::path> places{
      temp / "telvor" / "bin" / "editor",
      temp / "install" / "editor" / "editor",
      launcherFolder() / "editor" / "bin" / "editor", // only the managed folder's own search finds this one
      launcherFolder() / "bin" / "editor",
      launcherFolder().parent_path() / "editor",
      launcherFolder().parent_path().parent_path() / "bin" / "editor",
  };
  // Each location gets a runnable script, so only the search order decides which one is returned.
  for (const fs::path& place : places) writeScript(place, "exit 0\n");

  for (const fs::path& place : places) {
    EXPECT_EQ(launcher.findEditorExecutable(), place.string());
    // Removing the editor just found lets the next call reach the next location in the list.
    fs::remove(place);
  }
  // Once every location is emptied, the search returns an empty string.
  EXPECT_EQ(launcher.findEditorExecutable(), "");
}

TEST_F(ProjectOpeningTest, ManagedFolderIsSearchedOnlyWithAnUpdateManager) {
  writeScript(launcherFolder() / "editor" / "bin" / "editor", "exit 0\n");
  LauncherApp& launcher = makeApp();
  // No configuration was written, so there is no update manager, and the managed folder beside the
  // launcher is not searched.
  ASSERT_FALSE(launcher.updateManager);
  EXPECT_EQ(launcher.findEditorExecutable(), "");
}

} // namespace
} // namespace zarn::test
