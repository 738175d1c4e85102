/*
 * Tests the ProjectRecord helpers. sortProjectsByLastOpened orders a list newest first and keeps
 * ties in their order. projectLocation strips a project file name to give its folder. The record
 * type must compare equal after default construction, copy and move.
 */
#include "state/ProjectRecord.h"

#include <gtest/gtest.h>

#include <climits>

namespace zarn {
namespace {

// Sets only name and lastOpened, the two fields the sorting tests look at.
ProjectRecord recordAt(std::string name, std::int64_t lastOpened) {
  ProjectRecord record;
  record.name = std::move(name);
  record.lastOpened = lastOpened;
  return record;
}

std::vector<std::string> names(const ProjectList& projects) {
  std::vector<std::string> result;
  for (const ProjectRecord& record : projects) result.push_back(record.name);
  return result;
}

// Ties keep their input order (a before c at 5, d before g at 0), and the extremes still order
// correctly, with LLONG_MAX first and -1 last.
TEST(SortProjectsByLastOpened, NewestFirstAndEqualTimesKeepTheirOrder) {
  ProjectList projects = {recordAt("a", 5), recordAt("b", 7), recordAt("c", 5), recordAt("d", 0),
                          recordAt("e", -1), recordAt("f", LLONG_MAX), recordAt("g", 0)};
  sortProjectsByLastOpened(projects);
  EXPECT_EQ(names(projects), (std::vector<std::string>{"f", "b", "a", "c", "d", "g", "e"}));
}

TEST(SortProjectsByLastOpened, EmptyAndSingleListsStayAsTheyAre) {
  ProjectList empty;
  sortProjectsByLastOpened(empty);
  EXPECT_TRUE(empty.empty());
  ProjectList one = {recordAt("only", 3)};
  sortProjectsByLastOpened(one);
  EXPECT_EQ(names(one), (std::vector<std::string>{"only"}));
}

struct LocationCase {
  const char* path;
  const char* location;
};

class ProjectLocationTest : public testing::TestWithParam<LocationCase> {};

// Only a last component ending in lower-case ".telvorproj", with something before the dot, is
// removed; any other path comes back unchanged. A bare file name gives an empty folder, and a file
// at the root gives "/".
TEST_P(ProjectLocationTest, GivesTheProjectFolder) {
  EXPECT_EQ(projectLocation(GetParam().path), GetParam().location);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProjectLocationTest,
    testing::Values(LocationCase{"/home/u/Game/Game.telvorproj", "/home/u/Game"},
                    LocationCase{"/home/u/Game/my.game.v2.telvorproj", "/home/u/Game"},
                    LocationCase{"/Game.telvorproj", "/"},
                    LocationCase{"Game.telvorproj", ""},
                    LocationCase{"/home/u/Game/Game.TelvorProj", "/home/u/Game/Game.TelvorProj"},
                    LocationCase{"/home/u/Game", "/home/u/Game"},
                    LocationCase{"/home/u/Game/", "/home/u/Game/"},
                    LocationCase{"/home/u/Game/.telvorproj", "/home/u/Game/.telvorproj"},
                    LocationCase{"/home/u/..", "/home/u/.."},
                    LocationCase{"", ""}));

// Default fields are empty strings, a zero time and not a favourite; the aggregate order is name,
// path, targetPlatform, editorVersion, lastOpened, favorite.
TEST(ProjectRecord, DefaultCopyAndMoveYieldEqualRecords) {
  const ProjectRecord empty;
  EXPECT_TRUE(empty.name.empty() && empty.path.empty() && empty.targetPlatform.empty() &&
              empty.editorVersion.empty());
  EXPECT_EQ(empty.lastOpened, 0);
  EXPECT_FALSE(empty.favorite);

  ProjectRecord full{"Name", "/p/Name.telvorproj", "Linux x86_64", "1.2", 42, true};
  const ProjectRecord copy = full;
  EXPECT_EQ(copy, full);
  const ProjectRecord moved = std::move(full);
  EXPECT_EQ(moved, copy);
}

} // namespace
} // namespace zarn
