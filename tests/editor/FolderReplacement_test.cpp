/*
 * Tests the folder replacement functions in a temp folder where the fixture places a target folder
 * marked "old" and a staging folder marked "new". putFolderInPlace and replaceByMovingAside must
 * leave the staged contents at the target, with nothing left at the staging or aside path. Both
 * must keep the old folder when the staging folder is missing, while exchangeFolders swaps the two
 * folders.
 */
#include "editor/FolderReplacement.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace zarn::test {
namespace {

class FolderReplacementTest : public ::testing::Test {
protected:
  FolderReplacementTest() {
    writeFile(target() / "marker", "old");
    writeFile(staging() / "marker", "new");
  }
  fs::path target() const { return temp / "editor"; }
  fs::path staging() const { return temp / "editor-staging"; }
  fs::path aside() const { return temp / "editor-previous"; }

  TempDir temp;
};

TEST_F(FolderReplacementTest, ReplacesTheFolderWhole) {
  // A file that exists only in the old folder shows that the target is replaced whole rather than
  // merged.
  writeFile(target() / "old-only", "x");
  ASSERT_TRUE(putFolderInPlace(staging(), target()));
  EXPECT_EQ(readFile(target() / "marker"), "new");
  EXPECT_FALSE(fs::exists(target() / "old-only"));
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(FolderReplacementTest, MovesInWhenNothingWasThere) {
  fs::remove_all(target());
  ASSERT_TRUE(putFolderInPlace(staging(), target()));
  EXPECT_EQ(readFile(target() / "marker"), "new");
}

TEST_F(FolderReplacementTest, FailureKeepsThePreviousFolder) {
  // Removing the staging folder makes the move fail, which must leave the old target in place.
  fs::remove_all(staging());
  EXPECT_FALSE(putFolderInPlace(staging(), target()));
  EXPECT_EQ(readFile(target() / "marker"), "old");
}

TEST_F(FolderReplacementTest, MovingAsideReplacesAndClearsALeftover) {
  // A leftover at the aside path from an earlier attempt must not block the move, and it must be
  // gone afterwards.
  writeFile(aside() / "leftover", "x");
  ASSERT_TRUE(replaceByMovingAside(staging(), target(), aside()));
  EXPECT_EQ(readFile(target() / "marker"), "new");
  EXPECT_FALSE(fs::exists(staging()));
  EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(FolderReplacementTest, MovingAsideMovesThePreviousFolderBackWhenTheNewOneCannotMoveIn) {
  fs::remove_all(staging());
  EXPECT_FALSE(replaceByMovingAside(staging(), target(), aside()));
  EXPECT_EQ(readFile(target() / "marker"), "old");
  EXPECT_FALSE(fs::exists(aside()));
}

TEST_F(FolderReplacementTest, ExchangeSwapsBothFolders) {
  ASSERT_TRUE(exchangeFolders(staging(), target()));
  EXPECT_EQ(readFile(target() / "marker"), "new");
  EXPECT_EQ(readFile(staging() / "marker"), "old");
}

} // namespace
} // namespace zarn::test
