/*
 * Tests the folder and project file pickers by replacing the desktop dialog programs with shell
 * scripts. The scripts record their arguments, print a chosen path and exit with a set status.
 * PATH holds only the scripts' folder. Each case checks the exact command line passed to zenity or
 * kdialog and the returned path. It also checks that zenity is tried first, and that a zenity
 * cancel or failure returns "" without falling back to kdialog. An over-long start folder is cut
 * at a character boundary.
 */
#include "platform/pickers.h"

#include "support/Executables.h"
#include "support/RecordingScript.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using Arguments = std::vector<std::string>;

constexpr const char* kFolderTitle = "Choose project location";
constexpr const char* kProjectTitle = "Open ZARN Project";
// Non-ASCII bytes and spaces in the chosen path check that the printed line is returned whole.
const std::string kChosenPath = "/home/u/Sp\xc3\xa4ter Ordner/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.telvorproj";

/// PATH holds only a folder of stand-in dialog programs, so whatever is installed on the machine stays out.
class PickerTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::error_code ignored;
    // Errors are ignored because a failed create would show up anyway when the dialog scripts are
    // written.
    fs::create_directories(bin(), ignored);
    env_.set("PATH", bin().string());
  }

  fs::path bin() const { return dir_ / "bin"; }
  // Each program writes its own record file, so whether a file exists tells whether that program
  // ran.
  fs::path record(const std::string& program) const { return dir_ / (program + ".record"); }

  /// A dialog program that writes down its arguments, prints `printed` and exits with `exitCode`.
  void installDialog(const std::string& program, const std::string& printed, int exitCode) const {
    // The printed path is shell-quoted so spaces and non-ASCII bytes reach printf as one argument.
    test::writeScript(bin() / program, test::recordingScriptLines(record(program)) + "printf '%s\\n' " +
                                           test::shellQuoted(printed) + "\nexit " + std::to_string(exitCode) + "\n");
  }

  Arguments argumentsOf(const std::string& program) const { return test::readRecordedRun(record(program)).arguments; }

private:
  test::TempDir dir_;
  test::ScopedEnvironment env_;
};

using Picker = std::function<std::string(const std::string& startFolder)>;

std::string pickFolder(const std::string& startFolder) {
  return browseForFolder(kFolderTitle, startFolder);
}

std::string pickProject(const std::string& startFolder) {
  return browseForProjectFile(kProjectTitle, startFolder);
}

struct DialogCase {
  const char* name;
  Picker pick;
  const char* program;
  std::string startFolder;
  Arguments expectedArguments;
};

class DialogArgumentsTest : public PickerTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogArgumentsTest, RunsTheDialogWithItsArgumentsAndReturnsTheChosenPath) {
  const DialogCase& c = GetParam();
  installDialog(c.program, kChosenPath, 0);
  // The trailing newline printed by the script must be stripped from the returned path.
  EXPECT_EQ(c.pick(c.startFolder), kChosenPath);
  EXPECT_EQ(argumentsOf(c.program), c.expectedArguments);
}

const std::string kStart = "/home/u/My Projects/\xc3\xa9t\xc3\xa9";

INSTANTIATE_TEST_SUITE_P(
    Pickers, DialogArgumentsTest,
    ::testing::Values(
        DialogCase{"FolderWithZenity", pickFolder, "zenity", kStart,
                   {"--file-selection", "--directory", "--title=Choose project location",
                    "--filename=" + kStart + "/"}},
        DialogCase{"FolderWithZenityNoStart", pickFolder, "zenity", "",
                   {"--file-selection", "--directory", "--title=Choose project location"}},
        DialogCase{"FolderWithKdialog", pickFolder, "kdialog", kStart + "/",
                   {"--title", "Choose project location", "--getexistingdirectory", kStart + "/"}},
        DialogCase{"FolderWithKdialogNoStart", pickFolder, "kdialog", "",
                   {"--title", "Choose project location", "--getexistingdirectory"}},
        DialogCase{"ProjectWithZenity", pickProject, "zenity", kStart,
                   {"--file-selection", "--title=Open ZARN Project",
                    "--file-filter=ZARN Project (*.telvorproj) | *.telvorproj", "--filename=" + kStart + "/"}},
        DialogCase{"ProjectWithZenityNoStart", pickProject, "zenity", "",
                   {"--file-selection", "--title=Open ZARN Project",
                    "--file-filter=ZARN Project (*.telvorproj) | *.telvorproj"}},
        DialogCase{"ProjectWithKdialog", pickProject, "kdialog", kStart,
                   {"--title", "Open ZARN Project", "--getopenfilename", kStart + "/",
                    "*.telvorproj|ZARN Project (*.telvorproj)"}},
        DialogCase{"ProjectWithKdialogNoStart", pickProject, "kdialog", "",
                   {"--title", "Open ZARN Project", "--getopenfilename", ".",
                    "*.telvorproj|ZARN Project (*.telvorproj)"}},
        // A relative folder beginning with "-" must reach kdialog as a folder, not as an option.
        DialogCase{"FolderWithKdialogDashStart", pickFolder, "kdialog", "-x",
                   {"--title", "Choose project location", "--getexistingdirectory", "./-x/"}},
        DialogCase{"ProjectWithKdialogDashStart", pickProject, "kdialog", "--help",
                   {"--title", "Open ZARN Project", "--getopenfilename", "./--help/",
                    "*.telvorproj|ZARN Project (*.telvorproj)"}},
        DialogCase{"FolderWithZenityDashStart", pickFolder, "zenity", "-x",
                   {"--file-selection", "--directory", "--title=Choose project location", "--filename=-x/"}}),
    [](const ::testing::TestParamInfo<DialogCase>& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(PickerTest, ZenityIsPreferredOverKdialog) {
  installDialog("zenity", "/from/zenity", 0);
  installDialog("kdialog", "/from/kdialog", 0);
  EXPECT_EQ(pickFolder(""), "/from/zenity");
  EXPECT_EQ(pickProject(""), "/from/zenity");
  // The kdialog record never appears, so kdialog was not started.
  EXPECT_FALSE(fs::exists(record("kdialog")));
}

TEST_F(PickerTest, CancelOrFailureGivesNothingAndOpensNoSecondDialog) {
  // Exit status 1 and 255 are both treated as "nothing chosen". The printed "/ignored" must not be
  // returned.
  for (const int exitCode : {1, 255}) {
    installDialog("zenity", "/ignored", exitCode);
    installDialog("kdialog", "/from/kdialog", 0);
    EXPECT_EQ(pickFolder("/start"), "") << exitCode;
    EXPECT_EQ(pickProject("/start"), "") << exitCode;
    EXPECT_FALSE(fs::exists(record("kdialog")));
  }
}

TEST_F(PickerTest, NoDialogProgramGivesNothing) {
  EXPECT_EQ(pickFolder("/start"), "");
  EXPECT_EQ(pickProject("/start"), "");
}

TEST_F(PickerTest, OverlongStartFolderIsCutWithoutSplittingACharacter) {
  std::string start = "/x";
  // The start is "/x" plus 3000 two-byte characters, 6002 bytes in all.
  for (int i = 0; i < 3000; ++i) start += "\xc3\xa9";
  // 4095 bytes would end inside a two-byte character, so the cut falls one byte earlier.
  std::string expected = "/x";
  // 2 + 2046 × 2 = 4094 bytes. One more byte would reach 4095 and split the next character.
  for (int i = 0; i < 2046; ++i) expected += "\xc3\xa9";
  installDialog("zenity", kChosenPath, 0);
  EXPECT_EQ(pickProject(start), kChosenPath);
  // The last argument holds the start folder. Its trailing slash comes after the cut, so it is not
  // counted in the 4094 bytes.
  EXPECT_EQ(argumentsOf("zenity").back(), "--filename=" + expected + "/");
}

} // namespace
} // namespace zarn
