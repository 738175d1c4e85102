/*
 * Tests of addProjectFromDisk. The fixture puts a zenity script into the programs folder. The
 * script records how it was run and then either prints a chosen path or exits with status 1. The
 * tests check four things: the picker's title and starting folder, where the project lands in the
 * list, that the list is saved with lastAddedLocation, and that the editor opens. Edge cases cover
 * name derivation, a cancelled picker, a launch that happened a moment ago, and an editor that
 * cannot be opened.
 */
#include "ProjectActionsFixture.h"

#include <algorithm>
#include <ctime>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

/// A stand-in file dialog on PATH that writes down its arguments and prints a chosen path (or is cancelled).
class AddProjectFromDiskTest : public ProjectActionsFixture {
protected:
  // The base fixture is set up first, so every test starts with a freshly made app.
  void SetUp() override {
    ProjectActionsFixture::SetUp();
    makeApp();
  }

  fs::path pickerRecord() const { return temp / "picker-run"; }

  // The path is shell-quoted, so a path with spaces or quotes comes back as a single printed line.
  void pickerChooses(const std::string& chosen) {
    writeScript(programsFolder() / "zenity",
                recordingScriptLines(pickerRecord()) + "printf '%s\\n' " + shellQuoted(chosen) + "\n");
  }

  // Printing nothing and exiting with status 1 is how a cancelled dialog looks.
  void pickerIsCancelled() { writeScript(programsFolder() / "zenity", recordingScriptLines(pickerRecord()) + "exit 1\n"); }

  std::vector<std::string> pickerArguments() const { return readRecordedRun(pickerRecord()).arguments; }
};

// With no earlier added location, the picker starts in ~/Documents. The new project goes ahead of
// the known one.
TEST_F(AddProjectFromDiskTest, NewProjectIsListedFirstSavedAndOpened) {
  useStubEditorFromEnvironment();
  const ProjectRecord known = makeProject("Known", 100);
  app->settings->setProjects({known});
  const ProjectRecord demo = makeProject("Demo", 0);
  const fs::path folder = fs::path(demo.path).parent_path();
  // The answer is folder/./sub/../Demo.telvorproj, yet the stored path must equal demo.path
  // exactly. The app therefore stores the normalised path, not the raw answer.
  pickerChooses((folder / "." / "sub" / ".." / "Demo.telvorproj").string());
  app->statusBanner = "earlier banner";

  // The time is taken before the call, so lastOpened >= before holds even when the clock's second
  // ticks over during the call.
  const std::int64_t before = std::time(nullptr);
  app->addProjectFromDisk();

  const std::vector<std::string> arguments = pickerArguments();
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--title=Open ZARN Project"), arguments.end());
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--filename=" + (home() / "Documents").string() + "/"),
            arguments.end());

  const ProjectList& projects = app->settings->projects();
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[0].name, "Demo");
  EXPECT_EQ(projects[0].path, demo.path);
  EXPECT_GE(projects[0].lastOpened, before);
  EXPECT_EQ(projects[1], known);
  // The saved file matches the in-memory list, so the list was written out and not only changed.
  EXPECT_EQ(savedProjects(), projects);
  EXPECT_EQ(app->settings->lastAddedLocation(), folder.string());
  // The earlier banner is cleared by a successful add.
  EXPECT_TRUE(app->statusBanner.empty());

  const RecordedRun run = editorRun();
  ASSERT_TRUE(run.found);
  EXPECT_EQ(run.arguments, std::vector<std::string>{demo.path});
}

// The picker starts in the last added location and adds a trailing slash. Choosing a path that is
// already listed updates its entry and adds no duplicate.
TEST_F(AddProjectFromDiskTest, KnownPathIsRefreshedAndMovedFirst) {
  useStubEditorFromEnvironment();
  const ProjectRecord newer = makeProject("Newer", 200);
  const ProjectRecord demo = makeProject("Demo", 100);
  app->settings->setProjects({newer, demo});
  app->settings->setLastAddedLocation((temp / "last").string());
  pickerChooses(demo.path);

  app->addProjectFromDisk();

  const std::vector<std::string> arguments = pickerArguments();
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--filename=" + (temp / "last").string() + "/"),
            arguments.end());
  const ProjectList& projects = app->settings->projects();
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[0].path, demo.path);
  // Demo's lastOpened was 100 and Newer's was 200. A value above 200 shows the time was refreshed
  // to now, which is also why Demo moves ahead of Newer.
  EXPECT_GT(projects[0].lastOpened, 200);
  EXPECT_EQ(projects[1], newer);
  EXPECT_EQ(savedProjects(), projects);
  // The remembered location stays temp/last after a known project is re-added.
  EXPECT_EQ(app->settings->lastAddedLocation(), (temp / "last").string());
  EXPECT_TRUE(editorRun().found);
}

// One case of name derivation: the gtest case name, the picked file name and the expected project
// name.
struct NameCase {
  const char* caseName;
  const char* fileName;
  const char* projectName;
};

class AddedProjectNameTest : public AddProjectFromDiskTest, public ::testing::WithParamInterface<NameCase> {};

// Only the last extension is removed. level.final.telvorproj gives level.final, and .telvorproj, a
// name made only of a dot part, stays whole.
TEST_P(AddedProjectNameTest, NameIsTheFileNameWithoutItsLastExtension) {
  pickerChooses((temp / "picked" / GetParam().fileName).string());
  app->addProjectFromDisk();
  ASSERT_EQ(app->settings->projects().size(), 1u);
  EXPECT_EQ(app->settings->projects()[0].name, GetParam().projectName);
}

// caseName becomes the suffix of each instantiated test's name.
INSTANTIATE_TEST_SUITE_P(Names, AddedProjectNameTest,
                         ::testing::Values(NameCase{"OneExtension", "Demo.telvorproj", "Demo"},
                                           NameCase{"SeveralDots", "level.final.telvorproj", "level.final"},
                                           NameCase{"OnlyTheExtension", ".telvorproj", ".telvorproj"}),
                         [](const ::testing::TestParamInfo<NameCase>& caseInfo) { return std::string(caseInfo.param.caseName); });

// The picker did run. Nothing is added, and no settings file is created for a cancelled choice.
TEST_F(AddProjectFromDiskTest, CancelledPickerChangesNothing) {
  pickerIsCancelled();
  app->addProjectFromDisk();
  EXPECT_TRUE(readRecordedRun(pickerRecord()).found);
  EXPECT_TRUE(app->settings->projects().empty());
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_FALSE(app->openErrorRequested);
}

// With lastLaunchTime set to now, the call stops at the banner before any picker runs, so no
// picker record exists.
TEST_F(AddProjectFromDiskTest, RecentLaunchShowsTheBannerAndNoPicker) {
  pickerChooses((temp / "Demo.telvorproj").string());
  app->lastLaunchTime = std::time(nullptr);
  app->addProjectFromDisk();
  EXPECT_EQ(app->statusBanner, "ZARN Editor is already open.");
  EXPECT_FALSE(fs::exists(pickerRecord()));
  EXPECT_TRUE(app->settings->projects().empty());
}

// No stub editor is set up here, so opening fails with the not-installed message. The project is
// still saved.
TEST_F(AddProjectFromDiskTest, ProjectStaysListedWhenTheOpenFails) {
  const ProjectRecord demo = makeProject("Demo", 0);
  pickerChooses(demo.path);

  app->addProjectFromDisk();

  EXPECT_TRUE(app->openErrorRequested);
  EXPECT_EQ(app->openErrorText, "ZARN Editor is not installed and automatic installation is not configured.");
  ASSERT_EQ(savedProjects().size(), 1u);
  EXPECT_EQ(savedProjects()[0].path, demo.path);
}

} // namespace
} // namespace zarn::test
