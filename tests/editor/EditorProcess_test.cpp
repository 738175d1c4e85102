/*
 * Tests the editor process helpers: the order in which findEditorExecutableIn searches an install
 * folder, how quoteCommandLineArgument escapes backslashes and quotes, how launchEditor starts a
 * program detached in a chosen folder, and how isEditorRunning finds a process by name. The launch
 * tests share LaunchEditorTest, whose SetUp writes a shell script that records its arguments,
 * folder, process group and session. Each test waits for that record and reads it back, because
 * launchEditor returns before the script has run.
 */
#include "editor/EditorProcess.h"

#include "support/Executables.h"
#include "support/ProcessTree.h"
#include "support/RecordingScript.h"
#include "support/SleepingProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using Arguments = std::vector<std::string>;

// ---- findEditorExecutableIn

struct LayoutCase {
  const char* name;
  Arguments files;                                        ///< regular files under the searched folder
  Arguments folders;                                      ///< folders under the searched folder
  std::vector<std::pair<std::string, std::string>> links; ///< symbolic link under the folder, and its target
  std::string expected;                                   ///< relative to the searched folder; "" for no hit
};

class FindEditorTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FindEditorTest, FirstRegularFileAmongTheCandidatesWins) {
  const LayoutCase& c = GetParam();
  test::TempDir dir;
  // The folder name holds a space and escaped bytes, so paths must be passed through unchanged.
  const fs::path install = dir / "Install \xc3\x89\x64itor";
  fs::create_directories(install);
  for (const std::string& file : c.files) test::writeFile(install / file, "binary");
  for (const std::string& folder : c.folders) fs::create_directories(install / folder);
  for (const auto& [link, target] : c.links) {
    // Creating a link needs its parent folder to exist first.
    fs::create_directories((install / link).parent_path());
    // Link targets are relative to the link's folder, so "../real/editor-1.2" from bin/ resolves
    // to install/real/editor-1.2.
    fs::create_symlink(target, install / link);
  }
  // An empty expected value means no hit; otherwise the full candidate path is expected, which is
  // the link itself and not its target.
  EXPECT_EQ(findEditorExecutableIn(install.string()), c.expected.empty() ? "" : (install / c.expected).string());
}

// The search order checked is editor/editor, then bin/editor, then editor in the folder itself; a
// candidate counts only as a regular file or a link that resolves to one, and names with
// extensions do not match.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FindEditorTest,
    ::testing::Values(
        LayoutCase{"EditorSubfolderFirst", {"editor/editor", "bin/editor"}, {}, {}, "editor/editor"},
        LayoutCase{"BinBeforeTheFolderItself", {"bin/editor", "editor"}, {}, {}, "bin/editor"},
        LayoutCase{"TheFolderItself", {"editor"}, {}, {}, "editor"},
        LayoutCase{"FoldersNamedLikeTheExecutableAreNoHit", {}, {"editor/editor", "bin/editor"}, {}, ""},
        LayoutCase{"EmptyEditorSubfolderIsNoHit", {}, {"editor"}, {}, ""},
        LayoutCase{"LinkToAFileIsAHit", {"real/editor-1.2"}, {}, {{"bin/editor", "../real/editor-1.2"}}, "bin/editor"},
        LayoutCase{"DanglingLinkIsNoHit", {}, {}, {{"bin/editor", "../missing"}}, ""},
        LayoutCase{"NothingThere", {"editor.exe", "bin/editor.sh"}, {}, {}, ""}),
    [](const ::testing::TestParamInfo<LayoutCase>& caseInfo) { return std::string(caseInfo.param.name); });

// Both an empty string and a folder that does not exist give "" and no failure.
TEST(FindEditorExecutableIn, EmptyOrMissingFolderGivesNothing) {
  test::TempDir dir;
  EXPECT_EQ(findEditorExecutableIn(""), "");
  EXPECT_EQ(findEditorExecutableIn((dir / "missing").string()), "");
}

// ---- quoteCommandLineArgument

struct QuoteCase {
  std::string argument;
  std::string quoted;
};

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, QuotesTheWayTheArgumentIsSplitBack) {
  EXPECT_EQ(quoteCommandLineArgument(GetParam().argument), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QuoteTest,
    ::testing::Values(QuoteCase{"", R"("")"}, QuoteCase{"plain", R"("plain")"},
                      QuoteCase{"C:\\My Projects\\Game.telvorproj", R"("C:\My Projects\Game.telvorproj")"},
                      QuoteCase{"C:\\folder\\", R"("C:\folder\\")"}, QuoteCase{"ends\\\\", R"("ends\\\\")"},
                      QuoteCase{"say \"hi\"", R"("say \"hi\"")"}, QuoteCase{"a\\\"b", R"("a\\\"b")"},
                      QuoteCase{"a\\\\\"b", R"("a\\\\\"b")"},
                      QuoteCase{"\xc3\xbc\xe6\x97\xa5 x", "\"\xc3\xbc\xe6\x97\xa5 x\""}));

// ---- launchEditor

/// A stand-in editor (not named like the real one, so that it never counts as a running editor) that writes down
/// its arguments, its working folder, its process group and its session.
class LaunchEditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(workFolder());
    // pwd -P prints the physical folder, which is why the tests compare it with fs::canonical; the
    // read takes the process group and session from fields 5 and 6 of /proc/$$/stat.
    test::writeScript(editor(), test::recordingScriptLines(record(), "pwd -P; "
                                                                     "read -r p c s pp pgrp sid rest < /proc/$$/stat; "
                                                                     "echo $pgrp; echo $sid"));
  }

  // The space in the install folder's name checks that the executable path is not split.
  fs::path editor() const { return dir_ / "install dir" / "fake-editor"; }
  fs::path workFolder() const { return dir_ / "work \xc3\xa4"; }
  fs::path record() const { return dir_ / "record"; }
  const test::TempDir& dir() const { return dir_; }

  /// What the stand-in wrote down: the arguments, then its folder, process group and session.
  test::RecordedRun waitForRun() const {
    // launchEditor returns before the script runs, so the test waits for the record file.
    EXPECT_TRUE(test::waitForFile(record()));
    const test::RecordedRun run = test::readRecordedRun(record());
    // The record must hold exactly three extra lines: folder, process group and session.
    EXPECT_EQ(run.moreLines.size(), 3u);
    return run;
  }

private:
  test::TempDir dir_;
};

class LaunchArgumentTest : public LaunchEditorTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LaunchArgumentTest, ProjectPathReachesTheEditorAsOneArgument) {
  std::string error;
  ASSERT_TRUE(launchEditor(editor().string(), GetParam(), workFolder().string(), error)) << error;
  // The whole path must arrive as one unchanged argument, including quotes, a trailing backslash
  // and the shell syntax in the last row, which would run commands if a shell read it.
  EXPECT_EQ(waitForRun().arguments, Arguments{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LaunchArgumentTest,
    ::testing::Values("/home/u/My Projects/Game.telvorproj", "/p/with \"double\" and 'single' quotes.telvorproj",
                      "/p/\xc3\xbcn\xc3\xaf\x63\xc3\xb6\x64\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac/x.telvorproj",
                      "/p/ends in a backslash\\", "/p/$(touch injected) `id` ; & |.telvorproj"));

TEST_F(LaunchEditorTest, RunsDetachedInTheWorkingFolder) {
  const test::OrphansPassBy orphansPassBy;
  // A successful launch leaves error unchanged.
  std::string error = "left alone";
  ASSERT_TRUE(launchEditor(editor().string(), "/p/Game.telvorproj", workFolder().string(), error));
  EXPECT_EQ(error, "left alone");
  const test::RecordedRun run = waitForRun();
  ASSERT_EQ(run.moreLines.size(), 3u);
  EXPECT_EQ(run.moreLines[0], fs::canonical(workFolder()).string());
  // A process group and a session that differ from the test process's show the editor was started
  // detached.
  EXPECT_NE(run.moreLines[1], std::to_string(getpgrp()));
  EXPECT_NE(run.moreLines[2], std::to_string(getsid(0)));
  // Reaped at once: not even a zombie of it is left as a child of the launcher.
  EXPECT_TRUE(test::noChildProcessLeft());
}

TEST_F(LaunchEditorTest, EmptyArgumentAndFolderAddNothing) {
  std::string error;
  // An empty project path adds no argument, and an empty folder leaves the launcher's current
  // folder in use.
  ASSERT_TRUE(launchEditor(editor().string(), "", "", error)) << error;
  const test::RecordedRun run = waitForRun();
  EXPECT_TRUE(run.arguments.empty());
  ASSERT_EQ(run.moreLines.size(), 3u);
  EXPECT_EQ(run.moreLines[0], fs::canonical(fs::current_path()).string());
}

struct LaunchFailureCase {
  const char* name;
  std::string executable; ///< under the test's folder unless empty
  std::string workFolder; ///< under the test's folder
  std::string expectedError;
};

class LaunchFailureTest : public LaunchEditorTest, public ::testing::WithParamInterface<LaunchFailureCase> {};

TEST_P(LaunchFailureTest, ReportsWhyNothingStarted) {
  const LaunchFailureCase& c = GetParam();
  test::writeFile(dir() / "not a program", "text");
  // An empty name stays empty, so the NoExecutable row reaches the check for a missing executable.
  const std::string executable = c.executable.empty() ? "" : (dir() / c.executable).string();
  std::string error;
  EXPECT_FALSE(launchEditor(executable, "/p/Game.telvorproj", (dir() / c.workFolder).string(), error));
  EXPECT_EQ(error, c.expectedError);
  // No record file shows the script never ran.
  EXPECT_FALSE(fs::exists(record()));
}

// A missing folder and a missing executable give the same code, while a file that is not a program
// gives a different one.
INSTANTIATE_TEST_SUITE_P(
    Failures, LaunchFailureTest,
    ::testing::Values(
        LaunchFailureCase{"NoExecutable", "", "work \xc3\xa4", "No executable was provided."},
        LaunchFailureCase{"MissingWorkingFolder", "install dir/fake-editor", "gone",
                          "Starting the editor process failed (error 2)."},
        LaunchFailureCase{"MissingExecutable", "install dir/absent", "work \xc3\xa4",
                          "Starting the editor process failed (error 2)."},
        LaunchFailureCase{"NotAProgram", "not a program", "work \xc3\xa4",
                          "Starting the editor process failed (error 13)."}),
    [](const ::testing::TestParamInfo<LaunchFailureCase>& caseInfo) { return std::string(caseInfo.param.name); });

// ---- isEditorRunning

// Whether no editor runs cannot be asserted here, as any program on the machine may carry that name; the platform's
// process tests cover the "not running" side.
TEST(IsEditorRunning, AnyProcessWithTheEditorsNameInAnyCaseCounts) {
  test::TempDir dir;
  // The upper-case name shows that the match ignores case.
  const test::SleepingProcess editor(dir / "EDITOR");
  ASSERT_TRUE(editor.started());
  EXPECT_TRUE(isEditorRunning());
}

} // namespace
} // namespace zarn
