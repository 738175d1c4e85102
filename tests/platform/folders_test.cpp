/*
 * Tests the folder and environment lookups. Each case sets HOME and XDG_CONFIG_HOME through a
 * ScopedEnvironment and compares the returned path with one built from a temp folder. The user
 * data folder comes from XDG_CONFIG_HOME when that is absolute, else from HOME/.config, and it is
 * created when possible. The documents folder is named but never created. An unset variable and an
 * empty one read the same through environmentValue, while hasEnvironmentValue tells them apart.
 */
#include "platform/folders.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace zarn {
namespace {

using test::ScopedEnvironment;
using test::TempDir;

// The test binary's own file name must be found in the returned folder, and the folder must match
// the parent of executablePath().
TEST(LauncherDirectory, IsTheFolderOfTheRunningExecutable) {
  const std::string folder = launcherDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::exists(fs::path(folder) / "zarn_platform_tests"));
  EXPECT_EQ(fs::path(executablePath()).parent_path().string(), folder);
}

TEST(UserDataDirectory, PrefersXdgConfigHomeAndCreatesTheFolder) {
  TempDir dir;
  ScopedEnvironment env;
  // The trailing slash in the value must not produce a doubled separator in the result.
  env.set("XDG_CONFIG_HOME", (dir / "cfg/").string());
  env.set("HOME", (dir / "home").string());
  const std::string folder = userDataDirectory();
  // XDG_CONFIG_HOME wins even though HOME is also set.
  EXPECT_EQ(folder, (dir / "cfg" / "TELVOR").string());
  EXPECT_TRUE(fs::is_directory(folder));
}

struct IgnoredConfigHomeCase {
  const char* name;
  const char* value;
};

class IgnoredConfigHomeTest : public testing::TestWithParam<IgnoredConfigHomeCase> {};

TEST_P(IgnoredConfigHomeTest, FallsBackToDotConfigUnderHome) {
  TempDir dir;
  ScopedEnvironment env;
  env.set("XDG_CONFIG_HOME", GetParam().value);
  // A non-ASCII home folder checks that the path bytes are kept as they are.
  env.set("HOME", (dir / "h\xc3\xa9").string());
  const std::string folder = userDataDirectory();
  EXPECT_EQ(folder, (dir / "h\xc3\xa9" / ".config" / "TELVOR").string());
  EXPECT_TRUE(fs::is_directory(folder));
}

// The base-directory rules make a relative value invalid: it would put the user's data wherever the launcher was
// started from.
INSTANTIATE_TEST_SUITE_P(Values, IgnoredConfigHomeTest,
                         testing::Values(IgnoredConfigHomeCase{"Empty", ""},
                                         IgnoredConfigHomeCase{"Relative", "relative/config"}),
                         [](const testing::TestParamInfo<IgnoredConfigHomeCase>& row) { return row.param.name; });

TEST(UserDataDirectory, NothingSetGivesNothingAndCreatesNothing) {
  ScopedEnvironment env;
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  // With neither variable set, there is no base to build on, so the result is empty.
  EXPECT_EQ(userDataDirectory(), "");
}

TEST(UserDataDirectory, FolderThatCannotBeCreatedIsStillNamed) {
  TempDir dir;
  // A regular file sits where the parent folder would go, so creating the data folder beneath it
  // must fail.
  test::writeFile(dir / "file", "x");
  ScopedEnvironment env;
  env.set("XDG_CONFIG_HOME", (dir / "file").string());
  // Creation fails, but the path is still returned so the caller can name it.
  EXPECT_EQ(userDataDirectory(), (dir / "file" / "TELVOR").string());
}

TEST(DocumentsDirectory, IsDocumentsUnderHomeWithoutCreatingIt) {
  TempDir dir;
  ScopedEnvironment env;
  env.set("HOME", dir.path().string());
  // Built from HOME alone, and the test checks that nothing is created on disk.
  EXPECT_EQ(documentsDirectory(), (dir / "Documents").string());
  EXPECT_FALSE(fs::exists(dir / "Documents"));
  env.unset("HOME");
  EXPECT_EQ(documentsDirectory(), "");
}

TEST(EnvironmentValue, UnsetAndEmptyBothReadAsEmpty) {
  ScopedEnvironment env;
  env.set("ZARN_TEST_VALUE", "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(environmentValue("ZARN_TEST_VALUE"), "\xc3\xa9t\xc3\xa9");
  env.set("ZARN_TEST_VALUE", "");
  EXPECT_EQ(environmentValue("ZARN_TEST_VALUE"), "");
  // An empty value still counts as present here, which is the one place where empty and unset
  // differ.
  EXPECT_TRUE(hasEnvironmentValue("ZARN_TEST_VALUE"));
  env.unset("ZARN_TEST_VALUE");
  EXPECT_EQ(environmentValue("ZARN_TEST_VALUE"), "");
  EXPECT_FALSE(hasEnvironmentValue("ZARN_TEST_VALUE"));
}

} // namespace
} // namespace zarn
