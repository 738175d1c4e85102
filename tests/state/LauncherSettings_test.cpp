/*
 * Tests LauncherSettings, which holds launcher state in memory and stores it in an INI-style
 * Launcher.conf whose keys and values are percent-escaped under a [General] section. save writes
 * in a fixed line order with CRLF endings, goes through a ".tmp" sibling and stores the refresh
 * token protected with a per-user key. load first clears the in-memory state and then reads odd
 * files line by line, keeping whatever it can. Each test points XDG_CONFIG_HOME at its own temp
 * folder, so the key file and the default paths stay isolated.
 */
#include "state/LauncherSettings.h"

#include "platform/data_protection.h"
#include "platform/folders.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using test::readFile;
using test::ScopedEnvironment;
using test::TempDir;
using test::writeFile;

/// Every test gets its own user data folder, where the key that protects the refresh token lives.
class LauncherSettingsTest : public testing::Test {
protected:
  // Setting XDG_CONFIG_HOME before any settings object exists is what moves userDataDirectory, and
  // with it user.key, into the temp folder.
  LauncherSettingsTest() { env_.set("XDG_CONFIG_HOME", (dir_ / "config").string()); }

  // The state subfolder is never prepared, so save must create the missing parent folders itself.
  std::string confPath() const { return (dir_ / "state" / "Launcher.conf").string(); }

  // Asserts that load succeeded, so each parse test fails early on an unreadable file instead of
  // comparing defaults.
  LauncherSettings loadText(const std::string& text) {
    writeFile(confPath(), text);
    LauncherSettings settings(confPath());
    EXPECT_TRUE(settings.load());
    return settings;
  }

  TempDir dir_;
  ScopedEnvironment env_;
};

// Empty token, install path and last-added location still get a line, but an empty user name and
// email do not. Slashes become %2F, the list separator backslash becomes %5C, spaces in values
// stay literal, and empty targetPlatform and editorVersion lines are left out.
TEST_F(LauncherSettingsTest, SavesTheExactFile) {
  LauncherSettings settings(confPath());
  settings.setDefaultLocation("/home/u/ZARN Projects");
  settings.setProjects({ProjectRecord{"Space Game", "/home/u/Space Game/Space Game.telvorproj", "", "", 1700000000,
                                      true}});
  ASSERT_TRUE(settings.save());
  EXPECT_EQ(readFile(confPath()),
            "[General]\r\n"
            "auth%2FrefreshToken=\r\n"
            "install%2Fpath=\r\n"
            "projects%2FdefaultLocation=/home/u/ZARN Projects\r\n"
            "projects%2FlastAddedLocation=\r\n"
            "Projects%5Csize=1\r\n"
            "Projects%5C1%5Cname=Space Game\r\n"
            "Projects%5C1%5Cpath=/home/u/Space Game/Space Game.telvorproj\r\n"
            "Projects%5C1%5ClastOpened=1700000000\r\n"
            "Projects%5C1%5Cfavorite=true\r\n");
  // After a successful save the temporary sibling must be gone.
  EXPECT_FALSE(fs::exists(confPath() + ".tmp"));
}

// Line order is fixed: token, user name, email, install path, both locations, then the list size.
// Each record follows with name, path, lastOpened and favorite, then targetPlatform and
// editorVersion only when they are non-empty. Records are numbered from 1 in the order given, and
// the @ in the email is written as %40.
TEST_F(LauncherSettingsTest, SavesEveryOptionalLineInItsPlace) {
  LauncherSettings settings(confPath());
  settings.setUserName("Ann");
  settings.setUserEmail("ann@example.com");
  settings.setInstallPath("/opt/editor");
  settings.setDefaultLocation("/home/u/Projects");
  settings.setLastAddedLocation("/home/u/Projects/B");
  settings.setProjects({ProjectRecord{"B", "/home/u/Projects/B/B.telvorproj", "Linux x86_64", "1.2.0", 20, false},
                        ProjectRecord{"A", "/a/A.telvorproj", "", "", 10, true}});
  ASSERT_TRUE(settings.save());
  EXPECT_EQ(readFile(confPath()),
            "[General]\r\n"
            "auth%2FrefreshToken=\r\n"
            "auth%2FuserName=Ann\r\n"
            "auth%2FuserEmail=ann%40example.com\r\n"
            "install%2Fpath=/opt/editor\r\n"
            "projects%2FdefaultLocation=/home/u/Projects\r\n"
            "projects%2FlastAddedLocation=/home/u/Projects/B\r\n"
            "Projects%5Csize=2\r\n"
            "Projects%5C1%5Cname=B\r\n"
            "Projects%5C1%5Cpath=/home/u/Projects/B/B.telvorproj\r\n"
            "Projects%5C1%5ClastOpened=20\r\n"
            "Projects%5C1%5Cfavorite=false\r\n"
            "Projects%5C1%5CtargetPlatform=Linux x86_64\r\n"
            "Projects%5C1%5CeditorVersion=1.2.0\r\n"
            "Projects%5C2%5Cname=A\r\n"
            "Projects%5C2%5Cpath=/a/A.telvorproj\r\n"
            "Projects%5C2%5ClastOpened=10\r\n"
            "Projects%5C2%5Cfavorite=true\r\n");
}

// Values escape only line feed, % and @, so the backslash and = stay literal in the install path.
// The name "%41" is written as "%2541" so that it does not decode to "A" on load, and a negative
// lastOpened survives the round trip.
TEST_F(LauncherSettingsTest, EveryFieldReadsBackWithItsEscapes) {
  LauncherSettings settings(confPath());
  settings.setUserName("Ann 100% \"Zed\"");
  settings.setUserEmail("ann@example.com");
  settings.setInstallPath("D:\\Work=here");
  settings.setLastAddedLocation("/a\nb");
  settings.setProjects({ProjectRecord{"p1", "/x/p1.telvorproj", "Linux x86_64", "2.0", 20, false},
                        ProjectRecord{"%41", "/y", "", "", -5, true}});
  ASSERT_TRUE(settings.save());
  const std::string text = readFile(confPath());
  EXPECT_NE(text.find("auth%2FuserEmail=ann%40example.com\r\n"), std::string::npos);
  EXPECT_NE(text.find("install%2Fpath=D:\\Work=here\r\n"), std::string::npos);
  EXPECT_NE(text.find("Projects%5C2%5Cname=%2541\r\n"), std::string::npos);
  EXPECT_NE(text.find("Projects%5C2%5ClastOpened=-5\r\n"), std::string::npos);

  LauncherSettings loaded(confPath());
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.userName(), settings.userName());
  EXPECT_EQ(loaded.userEmail(), settings.userEmail());
  EXPECT_EQ(loaded.installPath(), "D:\\Work=here");
  EXPECT_EQ(loaded.lastAddedLocation(), "/a\nb");
  EXPECT_EQ(loaded.projects(), settings.projects());
}

// The token must not appear in the file as plain text, yet load must recover it with the same
// per-user key.
TEST_F(LauncherSettingsTest, RefreshTokenIsStoredProtectedAndReadBack) {
  LauncherSettings settings(confPath());
  settings.setRefreshToken("1//refresh-token-value");
  ASSERT_TRUE(settings.save());
  EXPECT_EQ(readFile(confPath()).find("refresh-token-value"), std::string::npos);

  LauncherSettings loaded(confPath());
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.refreshToken(), "1//refresh-token-value");
}

// A user who keeps the key elsewhere and links it into place stays signed in from one start to the next.
TEST_F(LauncherSettingsTest, RefreshTokenIsKeptWhenTheKeyFileLinksToAPrivateKey) {
  // The target key gets owner-only permissions, and the symlink sits where the launcher looks for
  // user.key.
  const fs::path key = dir_ / "private" / "launcher.key";
  writeFile(key, std::string(32, 'k'));
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(userDataDirectory());
  fs::create_symlink(key, fs::path(userDataDirectory()) / "user.key");

  LauncherSettings settings(confPath());
  settings.setRefreshToken("1//refresh-token-value");
  ASSERT_TRUE(settings.save());
  LauncherSettings loaded(confPath());
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.refreshToken(), "1//refresh-token-value");
}

// An unprotected token from an older file is accepted as it is on load, and the next save writes
// it protected, so the plain text disappears.
TEST_F(LauncherSettingsTest, PlainTokenOfAnOldFileIsReadAndWrittenBackProtected) {
  LauncherSettings settings = loadText("[General]\nauth%2FrefreshToken=1//plain\n");
  EXPECT_EQ(settings.refreshToken(), "1//plain");
  ASSERT_TRUE(settings.save());
  EXPECT_EQ(readFile(confPath()).find("1//plain"), std::string::npos);
  LauncherSettings again(confPath());
  ASSERT_TRUE(again.load());
  EXPECT_EQ(again.refreshToken(), "1//plain");
}

// The token is protected with the current user.key, which is then deleted, so it can no longer be
// unprotected; load still returns true, gives an empty token and keeps the other values.
TEST_F(LauncherSettingsTest, TokenProtectedWithAnotherKeyLoadsAsNoTokenAndTheRestStillLoads) {
  const std::string foreign = protectForCurrentUser("1//secret");
  ASSERT_FALSE(foreign.empty());
  fs::remove(fs::path(userDataDirectory()) / "user.key");
  LauncherSettings settings = loadText("[General]\nauth%2FrefreshToken=" + foreign +
                                       "\nauth%2FuserName=Ann\nProjects%5Csize=1\nProjects%5C1%5Cname=P\n");
  EXPECT_EQ(settings.refreshToken(), "");
  EXPECT_EQ(settings.userName(), "Ann");
  ASSERT_EQ(settings.projects().size(), 1u);
  EXPECT_EQ(settings.projects()[0].name, "P");
}

TEST_F(LauncherSettingsTest, SectionsCommentsAndKeysOutsideGeneral) {
  const LauncherSettings settings = loadText(
      "auth/userName=before section\n"
      "Projects\\size=2\n"
      "[general]\n"
      "auth/userEmail=wrong case section\n"
      "  [General]  \n"
      "# auth/installPath=comment\n"
      "; install%2Fpath=comment\n"
      "auth/userName = Hand Written \n"
      "auth/userName=Last Wins\n"
      "no equals sign here\n"
      "[Other]\n"
      "install/path=/other\n"
      "Projects\\1\\name=counted anywhere\n"
      "[General\n"
      "projects/defaultLocation=/after broken section line\n");
  EXPECT_EQ(settings.userName(), "Last Wins");
  EXPECT_EQ(settings.userEmail(), "");
  // An install path that was never set reads back as the launcher's own folder.
  EXPECT_EQ(settings.installPath(), launcherDirectory());
  EXPECT_EQ(settings.defaultLocation(), "");
  ASSERT_EQ(settings.projects().size(), 2u);
  EXPECT_EQ(settings.projects()[0].name, "counted anywhere");
}

// The byte order mark keeps the first line from being a section header, so the following keys sit
// outside [General]: the user name is lost, while the project list, which is read anywhere,
// survives.
TEST_F(LauncherSettingsTest, ByteOrderMarkHidesTheFirstSectionLine) {
  const LauncherSettings settings =
      loadText("\xEF\xBB\xBF[General]\r\nauth%2FuserName=Ann\r\nProjects%5Csize=1\r\nProjects%5C1%5Cname=P\r\n");
  EXPECT_EQ(settings.userName(), "");
  ASSERT_EQ(settings.projects().size(), 1u);
  EXPECT_EQ(settings.projects()[0].name, "P");
}

TEST_F(LauncherSettingsTest, LineFeedAndCrLfFilesLoadAlike) {
  // "|" marks a line end, which is replaced by \n or by \r\n; both files must load alike, with "
  // Ann " trimmed to "Ann".
  const std::string lines = "[General]|auth%2FuserName= Ann |Projects%5Csize=1|Projects%5C1%5Cname=P|";
  std::string lf = lines, crlf;
  std::replace(lf.begin(), lf.end(), '|', '\n');
  for (const char c : lines) crlf += c == '|' ? std::string("\r\n") : std::string(1, c);
  const LauncherSettings a = loadText(lf);
  const LauncherSettings b = loadText(crlf);
  EXPECT_EQ(a.userName(), "Ann");
  EXPECT_EQ(b.userName(), "Ann");
  EXPECT_EQ(a.projects(), b.projects());
}

// size is the raw text of Projects\size, and records is the list length it must produce.
struct CountCase {
  std::string size;
  std::size_t records;
};

class ProjectCountTest : public LauncherSettingsTest, public testing::WithParamInterface<CountCase> {};

// The declared size alone sets the list length, and missing records are left default, so "3" with
// one named record still gives three records.
TEST_P(ProjectCountTest, SizesTheList) {
  const LauncherSettings settings =
      loadText("[General]\nProjects%5Csize=" + GetParam().size + "\nProjects%5C1%5Cname=first\n");
  EXPECT_EQ(settings.projects().size(), GetParam().records);
}

// The count takes leading whitespace, a sign and leading digits, so " +3x" gives 3. Zero, negative
// and non-numeric text give none. Any value from 2147483647 up, including one past 32 bits, is
// capped at 100000. "-4294967295" stays negative rather than wrapping to 1.
INSTANTIATE_TEST_SUITE_P(Counts, ProjectCountTest,
                         testing::Values(CountCase{"0", 0}, CountCase{"-3", 0}, CountCase{"abc", 0},
                                         CountCase{" +3x", 3}, CountCase{"99999999999", 100000},
                                         CountCase{"2147483647", 100000}, CountCase{"4294967297", 100000},
                                         CountCase{"-4294967295", 0}));

// Record numbers must lie in 1..size without wrapping, so "one beyond 32 bits" does not overwrite
// record 1, and a record key must have exactly three parts. favorite accepts "1" and lower-case
// "true" only; lastOpened takes leading digits ("12abc" gives 12), while "none" gives 0. The
// loaded list comes out newest first, so record 2 (12) comes before record 3 (0), which comes
// before record 1 (-5).
TEST_F(LauncherSettingsTest, RecordKeysAddressOnlyValidRecords) {
  const LauncherSettings settings = loadText(
      "Projects\\size=3\n"
      "Projects\\1\\name=one\n"
      "Projects\\1\\lastOpened=-5\n"
      "Projects\\0\\name=zero\n"
      "Projects\\4\\name=four\n"
      "Projects\\4294967297\\name=one beyond 32 bits\n"
      "Projects\\-4294967295\\name=one below 32 bits\n"
      "Projects\\\\name=empty number\n"
      "Projects\\2\\name\\x=extra backslash\n"
      "Projects\\2\\lastOpened=12abc\n"
      "Projects\\2\\favorite=1\n"
      "Projects\\3\\favorite=TRUE\n"
      "Projects\\3\\lastOpened=none\n"
      "Projects\\3\\unknown=x\n");
  ASSERT_EQ(settings.projects().size(), 3u);
  EXPECT_EQ(settings.projects()[0], (ProjectRecord{"", "", "", "", 12, true}));
  EXPECT_EQ(settings.projects()[1], (ProjectRecord{}));
  EXPECT_EQ(settings.projects()[2], (ProjectRecord{"one", "", "", "", -5, false}));
}

// After one good save, a folder at the temp path makes the next save fail, and the earlier file
// must stay byte for byte the same.
TEST_F(LauncherSettingsTest, FailedSaveLeavesThePreviousFileWhole) {
  LauncherSettings settings(confPath());
  settings.setUserName("First");
  ASSERT_TRUE(settings.save());
  const std::string before = readFile(confPath());

  // A folder in place of the ".tmp" sibling stops the write, also for root.
  fs::create_directories(confPath() + ".tmp");
  settings.setUserName("Second");
  EXPECT_FALSE(settings.save());
  EXPECT_EQ(readFile(confPath()), before);
}

// A regular file where a parent folder should be stops folder creation, so save returns false.
TEST_F(LauncherSettingsTest, SaveUnderAFileFails) {
  writeFile(dir_ / "blocker", "not a folder");
  LauncherSettings settings((dir_ / "blocker" / "Launcher.conf").string());
  EXPECT_FALSE(settings.save());
}

// With an empty path, load and save both fail, and load still clears the value set beforehand.
TEST_F(LauncherSettingsTest, WithoutAPathNothingLoadsOrSaves) {
  LauncherSettings settings{std::string()};
  settings.setUserName("x");
  EXPECT_FALSE(settings.load());
  EXPECT_EQ(settings.userName(), "");
  EXPECT_FALSE(settings.save());
}

// load clears the in-memory values before reading, so a failed load of a missing file leaves
// defaults rather than unsaved edits.
TEST_F(LauncherSettingsTest, MissingFileLoadsAnEmptyStore) {
  LauncherSettings settings(confPath());
  settings.setUserName("kept only in memory");
  EXPECT_FALSE(settings.load());
  EXPECT_EQ(settings.userName(), "");
}

// A folder at the file path also fails to load and also clears the values.
TEST_F(LauncherSettingsTest, FolderInPlaceOfTheFileCannotBeLoaded) {
  fs::create_directories(confPath());
  LauncherSettings settings(confPath());
  settings.setUserName("kept only in memory");
  EXPECT_FALSE(settings.load());
  EXPECT_EQ(settings.userName(), "");
}

// The default path is XDG_CONFIG_HOME/TELVOR/Launcher.conf; with both XDG_CONFIG_HOME and HOME
// unset, no folder is found and the path is empty.
TEST_F(LauncherSettingsTest, DefaultConstructorUsesTheUserDataFolder) {
  EXPECT_EQ(LauncherSettings().filePath(), (dir_ / "config" / "TELVOR" / "Launcher.conf").string());
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  EXPECT_EQ(LauncherSettings().filePath(), "");
}

// Paths match as exact strings, so a different case or a trailing slash misses. Only the first
// record with "/p" is toggled, and the duplicate stays as it was; setFavorite then clears that
// same first record.
TEST_F(LauncherSettingsTest, FavouritesMatchTheFirstExactPath) {
  LauncherSettings settings(confPath());
  settings.setProjects({ProjectRecord{"a", "/p", "", "", 0, false}, ProjectRecord{"b", "/p", "", "", 0, false}});
  settings.toggleFavorite("/p");
  settings.toggleFavorite("/P");
  settings.toggleFavorite("/p/");
  EXPECT_TRUE(settings.projects()[0].favorite);
  EXPECT_FALSE(settings.projects()[1].favorite);
  settings.setFavorite("/p", false);
  EXPECT_FALSE(settings.projects()[0].favorite);
}

// clearAuth empties only the token, user name and email; install path, default location and
// projects survive a save and reload.
TEST_F(LauncherSettingsTest, ClearAuthKeepsLocationsAndProjects) {
  LauncherSettings settings(confPath());
  settings.setRefreshToken("t");
  settings.setUserName("n");
  settings.setUserEmail("e");
  settings.setInstallPath("/i");
  settings.setDefaultLocation("/d");
  settings.setProjects({ProjectRecord{"a", "/p", "", "", 1, false}});
  settings.clearAuth();
  ASSERT_TRUE(settings.save());
  LauncherSettings loaded(confPath());
  ASSERT_TRUE(loaded.load());
  EXPECT_EQ(loaded.refreshToken() + loaded.userName() + loaded.userEmail(), "");
  EXPECT_EQ(loaded.installPath(), "/i");
  EXPECT_EQ(loaded.defaultLocation(), "/d");
  EXPECT_EQ(loaded.projects().size(), 1u);
}

} // namespace
} // namespace zarn
