/*
 * Checks that openUrl, openFolder and shellOpen start the xdg-open found first on PATH, with each
 * value as one untouched argument. The fixture writes that xdg-open as a script that adds a line
 * to a log and then records its run. waitForRun waits for the record and reads it back, and the
 * log shows how many runs there were.
 */
#include "platform/shell.h"

#include "support/Executables.h"
#include "support/ProcessTree.h"
#include "support/RecordingScript.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using test::RecordedRun;
using Arguments = std::vector<std::string>;

/// Puts a recording "xdg-open" first on PATH. Every run also adds a line to a log, so that a test can tell how many
/// runs there were.
class ShellOpenTest : public ::testing::Test {
protected:
  void SetUp() override {
    // printf '%s\n' with "$*" joins the arguments with spaces, so a run given "a" and "b c" adds
    // the line "a b c".
    test::writeScript(dir_ / "bin" / "xdg-open", "printf '%s\\n' \"$*\" >> " + test::shellQuoted(log().string()) +
                                                      "\n" + test::recordingScriptLines(record()));
    // Prepended, the script is found before any system opener of the same name.
    env_.prependPath((dir_ / "bin").string());
  }

  fs::path record() const { return dir_ / "xdg-open.record"; }
  fs::path log() const { return dir_ / "xdg-open.log"; }
  const test::TempDir& dir() const { return dir_; }

  RecordedRun waitForRun() const {
    EXPECT_TRUE(test::waitForFile(record()));
    return test::readRecordedRun(record());
  }

private:
  test::TempDir dir_;
  test::ScopedEnvironment env_;
  test::OrphansPassBy orphansPassBy_;
};

// Each shell sign here, the ampersands, the semicolon, $( ) and backticks, would run touch and
// create `injected` if the address went through a shell.
TEST_F(ShellOpenTest, OpenUrlHandsTheAddressOverUntouchedAndNeverThroughAShell) {
  const fs::path injected = dir() / "injected";
  const std::string address = "https://auth.example.test/o?a=1&b=two words;x=$(touch " + injected.string() +
                              ")&c=`touch " + injected.string() + "`";
  openUrl(address);
  EXPECT_EQ(waitForRun().arguments, Arguments{address});
  EXPECT_FALSE(fs::exists(injected));
  EXPECT_TRUE(test::noChildProcessLeft());
}

TEST_F(ShellOpenTest, OpenFolderCreatesTheMissingFolderAndPassesItAsOneArgument) {
  const fs::path folder = dir() / "new parent" / "Pr\xc3\xb6jekt mit Leerzeichen";
  openFolder(folder.string());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(waitForRun().arguments, Arguments{folder.string()});
  EXPECT_TRUE(test::noChildProcessLeft());
}

// A regular file stands where the parent folder should be, so the folder cannot be created, yet
// the opener must still get the path.
TEST_F(ShellOpenTest, OpenFolderThatCannotBeCreatedIsStillOpened) {
  test::writeFile(dir() / "a file", "x");
  const std::string folder = (dir() / "a file" / "sub").string();
  openFolder(folder);
  EXPECT_EQ(waitForRun().arguments, Arguments{folder});
}

struct DashCase {
  const char* name;
  void (*open)(const std::string& text);
};

class LeadingDashTest : public ShellOpenTest, public ::testing::WithParamInterface<DashCase> {};

TEST_P(LeadingDashTest, ReachesTheOpenerAsAPathNotAnOption) {
  // Relative to a folder of the test's own, where openFolder may create "-x".
  const fs::path previous = fs::current_path();
  // The working directory belongs to the whole process, so it is restored before waiting on the
  // opener; both openers must turn the relative "-x" into "./-x".
  fs::current_path(dir().path());
  GetParam().open("-x");
  fs::current_path(previous);
  EXPECT_EQ(waitForRun().arguments, Arguments{"./-x"});
}

INSTANTIATE_TEST_SUITE_P(Openers, LeadingDashTest,
                         ::testing::Values(DashCase{"Url", openUrl}, DashCase{"Folder", openFolder}),
                         [](const ::testing::TestParamInfo<DashCase>& row) { return std::string(row.param.name); });

TEST_F(ShellOpenTest, ShellOpenPassesParametersAsOneMoreArgument) {
  // The parameter string must stay one argument despite its space and leading dashes.
  shellOpen("/some/file", "--a parameter");
  EXPECT_EQ(waitForRun().arguments, (Arguments{"/some/file", "--a parameter"}));
}

TEST_F(ShellOpenTest, EmptyAddressOrFolderStartsNothing) {
  openUrl("");
  openFolder("");
  openUrl("https://last.example.test/");
  EXPECT_EQ(waitForRun().arguments, Arguments{"https://last.example.test/"});
  // A single log line shows that the two empty calls started no opener.
  EXPECT_EQ(test::readFile(log()), "https://last.example.test/\n");
}

} // namespace
} // namespace zarn
