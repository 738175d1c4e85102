/*
 * Checks that findUiFont returns the first regular file among three candidates, tried in order:
 * the font beside the launcher, the engine's font under the launcher folder, then the engine's
 * font under the working folder. It returns an empty string when none exists. The edge tests cover
 * a folder that bears the font's name, a symbolic link, and an empty launcher folder.
 */
#include "app/FontLookup.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>


namespace zarn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;

/// Which candidates exist, and which one the lookup must pick.
struct Case {
  // Used as the suffix of each instantiated test's name.
  const char* name;
  bool besideLauncher;
  bool engineUnderLauncher;
  bool engineUnderWorkingFolder;
  /// 0 for none, else the candidate's number.
  int expected;
};

class FontLookupTest : public ::testing::TestWithParam<Case> {
protected:
  fs::path launcher() const { return temp / "launcher"; }
  fs::path working() const { return temp / "work"; }
  TempDir temp;
};

constexpr const char* kEnginePath = "engine/ui/misc/fonts/Roboto-Medium.ttf";

TEST_P(FontLookupTest, FirstRegularFileWins) {
  const Case& c = GetParam();
  // Same order as present[] and as Case::expected, which counts from 1.
  const fs::path candidates[] = {launcher() / "Roboto-Medium.ttf", launcher() / kEnginePath, working() / kEnginePath};
  const bool present[] = {c.besideLauncher, c.engineUnderLauncher, c.engineUnderWorkingFolder};
  for (int i = 0; i < 3; ++i) {
    if (present[i]) {
      writeFile(candidates[i], "font");
    }
  }
  // The working folder exists in every case, so only the written files differ between cases.
  fs::create_directories(working());
  // For example, expected 2 gives candidates[1], the engine's font under the launcher folder.
  const std::string expected = c.expected == 0 ? "" : candidates[c.expected - 1].string();
  EXPECT_EQ(findUiFont(launcher().string(), working().string()), expected);
}

INSTANTIATE_TEST_SUITE_P(Candidates, FontLookupTest,
                         ::testing::Values(Case{"all", true, true, true, 1}, Case{"engine_pair", false, true, true, 2},
                                           Case{"only_working_folder", false, false, true, 3},
                                           Case{"none", false, false, false, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(FontLookupEdgeTest, FolderIsNoFont) {
  TempDir temp;
  fs::create_directories(temp / "launcher" / "Roboto-Medium.ttf");
  EXPECT_EQ(findUiFont((temp / "launcher").string(), (temp / "work").string()), "");
}

TEST(FontLookupEdgeTest, LinkToAFontCountsAndIsKeptAsJoined) {
  TempDir temp;
  writeFile(temp / "fonts" / "real.ttf", "font");
  fs::create_directories(temp / "launcher");
  fs::create_symlink(temp / "fonts" / "real.ttf", temp / "launcher" / "Roboto-Medium.ttf");
  // The path comes back as the link's own path, not the path of its target.
  EXPECT_EQ(findUiFont((temp / "launcher").string(), ""), (temp / "launcher" / "Roboto-Medium.ttf").string());
}

TEST(FontLookupEdgeTest, UnknownLauncherFolderLooksInTheCurrentFolder) {
  TempDir temp;
  writeFile(temp / "Roboto-Medium.ttf", "font");
  const fs::path previous = fs::current_path();
  fs::current_path(temp.path());
  const std::string found = findUiFont("", "");
  // The current folder is put back before checking, so that a failure leaves the other tests
  // unaffected.
  fs::current_path(previous);
  EXPECT_EQ(found, "Roboto-Medium.ttf");
}

} // namespace
} // namespace zarn
