/*
 * Tests the app's createProject directly. The name and location fields are filled with
 * copyIntoField, and createProject is called without drawing. A parameterised table checks that
 * name and location checks report the expected message in order. It also checks that a project
 * file, a settings record and a saved settings file appear only when every check passes. Further
 * tests pin the exact bytes of the .telvorproj file and the new record's place and fields. They
 * also cover refusal of a second project with the same name, cleanup after a write cut short by a
 * file-size limit or a locked folder, relative locations, and how opening the modal resets the
 * fields.
 */
#include "ProjectActionsFixture.h"

#include "support/ImmutableGuard.h"
#include "ui/ProjectFile.h"
#include "ui/TextField.h"

#include <csignal>
#include <ctime>
#include <cstring>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

class NewProjectTest : public ProjectActionsFixture {
protected:
  void SetUp() override {
    ProjectActionsFixture::SetUp();
    makeApp();
  }

  // Not created by the fixture. The Fresh cases rely on it not existing before createProject.
  fs::path location() const { return temp / "projects"; }

  /// Fills the two fields as the user would and presses "Create project".
  void create(const std::string& name, const std::string& where) {
    // The fields are character arrays, which the modal's text inputs edit in place.
    copyIntoField(app->newProjectName, name);
    copyIntoField(app->newProjectLocation, where);
    app->createProject();
  }
};

// Each value says how the disk is prepared before createProject runs.
enum class Place {
  Fresh,           ///< a location that does not exist yet
  None,            ///< an empty location field
  UnderAFile,      ///< a location that is a regular file
  FullFolder,      ///< the project folder exists and holds a file
  EmptyFolder,     ///< the project folder exists and is empty
  EmptyFileThere,  ///< an empty file has the project folder's name
};

struct CheckCase {
  const char* caseName;
  const char* typedName;
  Place place;
  const char* message; ///< "" for a project that is created
};

class CreateProjectCheckTest : public NewProjectTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CreateProjectCheckTest, ChecksInOrderAndCreatesOnlyWhenAllPass) {
  const CheckCase& check = GetParam();
  // Expected paths use the name as projectNameFromField derives it from the typed text, not the
  // typed text itself.
  const std::string name = projectNameFromField(check.typedName);
  fs::path where = location();
  switch (check.place) {
  case Place::Fresh:
  case Place::None:
    break;
  // The location is a regular file, so no project folder can be made below it.
  case Place::UnderAFile:
    writeFile(temp / "plain-file", "x");
    where = temp / "plain-file";
    break;
  case Place::FullFolder:
    writeFile(location() / name / "notes.txt", "mine");
    break;
  case Place::EmptyFolder:
    fs::create_directories(location() / name);
    break;
  case Place::EmptyFileThere:
    // A file already holds the project folder's name, so the folder cannot be made there.
    writeFile(location() / name, "");
    break;
  }
  // Set beforehand, so the success branch can check that createProject clears it.
  app->newProjectRequested = true;

  // The None case passes an empty location field.
  create(check.typedName, check.place == Place::None ? "" : where.string());

  EXPECT_EQ(app->newProjectError, check.message);
  const fs::path file = where / name / (name + ".telvorproj");
  if (std::string(check.message).empty()) {
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(app->newProjectRequested);
    ASSERT_EQ(app->settings->projects().size(), 1u);
    EXPECT_EQ(app->settings->projects()[0].path, file.string());
  } else {
    // The error_code form returns false instead of throwing, for example when the path runs
    // through the plain file of the UnderAFile case.
    std::error_code ec;
    EXPECT_FALSE(fs::exists(file, ec));
    EXPECT_TRUE(app->settings->projects().empty());
    // A refused project leaves no settings file, so nothing was saved.
    EXPECT_FALSE(fs::exists(settingsFile()));
    if (check.place == Place::Fresh) {
      EXPECT_FALSE(fs::exists(location())) << "a refused name leaves the location as it was";
      EXPECT_FALSE(fs::exists(temp / (name + ".telvorproj")));
    }
  }
  // Whatever the outcome, a file already in the project folder is never overwritten.
  if (check.place == Place::FullFolder) {
    EXPECT_EQ(readFile(location() / name / "notes.txt"), "mine");
  }
}

// Order matters in the table. ForbiddenBeforeEmptyLocation shows that the name is checked before
// the location. "...", "a.b" and ".hidden" pass, while ".", ".." and ".. " are refused. The last
// argument turns each caseName into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Checks, CreateProjectCheckTest,
    ::testing::Values(
        CheckCase{"EmptyName", "", Place::Fresh, "Enter a project name."},
        CheckCase{"OnlySpaces", "   ", Place::Fresh, "Enter a project name."},
        CheckCase{"Slash", "a/b", Place::Fresh, "The project name contains characters that are not allowed."},
        CheckCase{"Colon", "a:b", Place::Fresh, "The project name contains characters that are not allowed."},
        CheckCase{"Quote", "say \"hi\"", Place::Fresh, "The project name contains characters that are not allowed."},
        CheckCase{"Pipe", "a|b", Place::Fresh, "The project name contains characters that are not allowed."},
        CheckCase{"Dot", ".", Place::Fresh, "The project name contains characters that are not allowed."},
        CheckCase{"DotDot", "..", Place::Fresh, "The project name contains characters that are not allowed."},
        CheckCase{"DotDotWithTrailingSpace", ".. ", Place::Fresh,
                  "The project name contains characters that are not allowed."},
        CheckCase{"ForbiddenBeforeEmptyLocation", "a?b", Place::None,
                  "The project name contains characters that are not allowed."},
        CheckCase{"EmptyLocation", "Demo", Place::None, "Choose a location for the project."},
        CheckCase{"FolderHoldsAFile", "Demo", Place::FullFolder, "That folder already exists and is not empty."},
        CheckCase{"ParentIsAFile", "Demo", Place::UnderAFile, "Could not create the project folder."},
        CheckCase{"EmptyFileHasTheName", "Demo", Place::EmptyFileThere, "Could not create the project folder."},
        CheckCase{"EmptyFolderIsUsed", "Demo", Place::EmptyFolder, ""},
        CheckCase{"DotsAndBangPass", "v1.2 final!", Place::Fresh, ""},
        CheckCase{"ThreeDotsPass", "...", Place::Fresh, ""},
        CheckCase{"DotInsidePasses", "a.b", Place::Fresh, ""},
        CheckCase{"LeadingDotPasses", ".hidden", Place::Fresh, ""},
        CheckCase{"TrailingSpacesAreDropped", "Demo  ", Place::Fresh, ""}),
    [](const ::testing::TestParamInfo<CheckCase>& caseInfo) { return std::string(caseInfo.param.caseName); });

// A name whose project file bytes are checked.
struct BytesCase {
  const char* caseName;
  const char* name;
};

class ProjectFileBytesTest : public NewProjectTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(ProjectFileBytesTest, ThreeLinesWithCrLfAndNothingElse) {
  const std::string name = GetParam().name;
  create(name, location().string());
  ASSERT_EQ(app->newProjectError, "");

  const fs::path folder = location() / name;
  EXPECT_EQ(readFile(folder / (name + ".telvorproj")),
            "TelvorProject:\r\n  Name: " + name + "\r\n  FormatVersion: 1\r\n");
  // Worked example: the fixed text is 16 + 8 + 2 + 20 = 46 bytes, so "Demo" gives 50. size()
  // counts bytes, not characters.
  EXPECT_EQ(fs::file_size(folder / (name + ".telvorproj")), 46 + name.size());
  // Only the project file remains in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no .tmp is left";
  EXPECT_EQ(app->settings->projects()[0].name, name);
}

// The LeadingSpace case keeps its leading space, as the expected bytes " Lead" show.
INSTANTIATE_TEST_SUITE_P(Names, ProjectFileBytesTest,
                         ::testing::Values(BytesCase{"Ascii", "Demo"}, BytesCase{"LeadingSpace", " Lead"},
                                           BytesCase{"NonAscii", "Caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"}),
                         [](const ::testing::TestParamInfo<BytesCase>& caseInfo) { return std::string(caseInfo.param.caseName); });

TEST_F(NewProjectTest, SuccessPutsTheRecordFirstSavesAndStartsNoEditor) {
  // An editor is available, yet creating a project still starts none, so lastLaunchTime stays 0.
  useStubEditorFromEnvironment();
  const ProjectRecord known = makeProject("Known", 100);
  app->settings->setProjects({known});
  // A banner is set beforehand, so clearing it on success can be seen.
  app->statusBanner = "earlier banner";

  // before and after bracket the new record's lastOpened timestamp.
  const std::int64_t before = std::time(nullptr);
  create("First", location().string());
  const std::int64_t after = std::time(nullptr);

  ASSERT_EQ(app->newProjectError, "");
  const ProjectList& projects = app->settings->projects();
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_EQ(projects[0].name, "First");
  EXPECT_EQ(projects[0].path, (location() / "First" / "First.telvorproj").string());
  EXPECT_TRUE(projects[0].targetPlatform.empty());
  EXPECT_TRUE(projects[0].editorVersion.empty());
  EXPECT_FALSE(projects[0].favorite);
  EXPECT_GE(projects[0].lastOpened, before);
  EXPECT_LE(projects[0].lastOpened, after);
  // The earlier record moves to second place unchanged.
  EXPECT_EQ(projects[1], known);
  EXPECT_EQ(savedProjects(), projects);
  // The first project sets both the default and the last added location.
  EXPECT_EQ(app->settings->defaultLocation(), location().string());
  EXPECT_EQ(app->settings->lastAddedLocation(), location().string());
  EXPECT_TRUE(app->statusBanner.empty());
  EXPECT_EQ(app->lastLaunchTime, 0);

  // Later projects change only the last added location.
  create("Second", (temp / "elsewhere").string());
  ASSERT_EQ(app->newProjectError, "");
  EXPECT_EQ(app->settings->defaultLocation(), location().string());
  EXPECT_EQ(app->settings->lastAddedLocation(), (temp / "elsewhere").string());
  EXPECT_EQ(app->settings->projects()[0].name, "Second");
}

// The second create is refused by the not-empty check, because the first one left its file in
// Demo.
TEST_F(NewProjectTest, SameNameTwiceChangesNothing) {
  create("Demo", location().string());
  ASSERT_EQ(app->newProjectError, "");
  const std::string firstFile = readFile(location() / "Demo" / "Demo.telvorproj");

  create("Demo", location().string());

  EXPECT_EQ(app->newProjectError, "That folder already exists and is not empty.");
  EXPECT_EQ(readFile(location() / "Demo" / "Demo.telvorproj"), firstFile);
  EXPECT_EQ(app->settings->projects().size(), 1u);
}

/// Holds the process's file-size limit low for one test; writing past it fails instead of raising a signal.
class FileSizeLimit {
public:
  // Only the soft limit rlim_cur is lowered. The hard limit stays, so the destructor can raise the
  // limit back to the saved value.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // The limit is restored before the previous signal handler, so a write past the low limit can
    // no longer happen once the signal counts again.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

// A project file cut short must not be put in place and reported as created.
TEST_F(NewProjectTest, HalfWrittenProjectFileIsReportedAndRemoved) {
  {
    // The "Demo" project file is 46 + 4 = 50 bytes, so a 10-byte limit cuts it short. The limit
    // ends with this block, before the test reads any file.
    const FileSizeLimit limit(10);
    create("Demo", location().string());
  }

  EXPECT_EQ(app->newProjectError, "Could not save the .telvorproj project file.");
  // The project folder made before the write stays, but it is left empty.
  EXPECT_TRUE(fs::is_directory(location() / "Demo"));
  EXPECT_TRUE(fs::is_empty(location() / "Demo")) << "neither the project file nor its .tmp is left";
  EXPECT_TRUE(app->settings->projects().empty());
  EXPECT_FALSE(fs::exists(settingsFile()));

  // The folder is empty again, so a second attempt succeeds.
  create("Demo", location().string());
  EXPECT_EQ(app->newProjectError, "");
}

TEST_F(NewProjectTest, ProjectFileThatCannotBeCreatedLeavesTheEmptyFolder) {
  fs::create_directories(location() / "Demo");
  {
    // The locked folder makes creating the project file fail. The test is skipped where no lock
    // can be set.
    const ImmutableGuard locked(location() / "Demo");
    if (!locked.active()) GTEST_SKIP() << "this file system or user cannot lock a folder";
    create("Demo", location().string());
  }

  EXPECT_EQ(app->newProjectError, "Could not create the .telvorproj project file.");
  // The empty folder is kept in place.
  EXPECT_TRUE(fs::is_empty(location() / "Demo"));
  EXPECT_TRUE(app->settings->projects().empty());
}

TEST_F(NewProjectTest, RelativeLocationIsCreatedInTheWorkingFolderAndStoredAsTyped) {
  // The working folder is restored right after createProject, so the checks and later tests run in
  // the original folder.
  const fs::path previous = fs::current_path();
  fs::current_path(temp.path());
  create("Demo", "relative/place");
  fs::current_path(previous);

  EXPECT_EQ(app->newProjectError, "");
  EXPECT_TRUE(fs::is_regular_file(temp / "relative" / "place" / "Demo" / "Demo.telvorproj"));
  // The stored path stays relative, exactly as typed.
  EXPECT_EQ(app->settings->projects()[0].path, "relative/place/Demo/Demo.telvorproj");
  EXPECT_EQ(app->settings->lastAddedLocation(), "relative/place");
}

TEST_F(NewProjectTest, OpeningTheModalResetsTheFieldsToTheDefaultLocation) {
  // A failed create leaves error text, so the reset can be seen to clear it.
  create("Typed", "");
  ASSERT_FALSE(app->newProjectError.empty());

  app->openNewProjectModal();
  EXPECT_TRUE(app->newProjectRequested);
  EXPECT_STREQ(app->newProjectName, "");
  // With no default location set, the field falls back to "Documents/ZARN Projects" under home().
  EXPECT_EQ(std::string(app->newProjectLocation), (home() / "Documents" / "ZARN Projects").string());
  EXPECT_TRUE(app->newProjectError.empty());

  app->settings->setDefaultLocation((temp / "mine").string());
  app->openNewProjectModal();
  EXPECT_EQ(std::string(app->newProjectLocation), (temp / "mine").string());

  // Without HOME and without a default, the field falls back to the bare relative name.
  environment.unset("HOME");
  app->settings->setDefaultLocation("");
  app->openNewProjectModal();
  EXPECT_STREQ(app->newProjectLocation, "ZARN Projects");
}

TEST_F(NewProjectTest, LongDefaultLocationIsCutToTheField) {
  const std::string longLocation = "/" + std::string(2000, 'x');
  app->settings->setDefaultLocation(longLocation);
  app->openNewProjectModal();
  // Worked example: a 2001-character default location is cut to its first 1023 characters.
  EXPECT_EQ(std::string(app->newProjectLocation), longLocation.substr(0, 1023));
}

} // namespace
} // namespace zarn::test
