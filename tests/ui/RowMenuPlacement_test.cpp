/*
 * Tests two helpers that place a row's context menu. rowPointAt records a point relative to the
 * column it lies in, each RowColumnStart giving a share of the row's width plus a pixel offset.
 * rowPointOnScreen maps that point back into another row, so it follows its column when the row is
 * resized. menuPositionAt picks a top-left corner that keeps a menu inside an allowed rectangle
 * while it still touches its point.
 */
#include "ui/RowMenuPlacement.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

// The projects table's columns: platform and editor at shares of the width, the dots 42 from the right edge.
const RowColumnStart kTableColumns[] = {{0.58f, 0.0f}, {0.76f, 0.0f}, {1.0f, -42.0f}};
// A point's y is kept as its distance below the row's top: 76 − 50 = 26, so 300 + 26 = 326 in the
// wide row.
const ImRect kNarrowRow(ImVec2(100, 50), ImVec2(1100, 102));
const ImRect kWideRow(ImVec2(100, 300), ImVec2(2100, 352));

struct ColumnHoldCase {
  const char* what;
  float xInNarrowRow;
  float xInWideRow;
};

class RowPointTest : public ::testing::TestWithParam<ColumnHoldCase> {};

TEST_P(RowPointTest, PointMovesWithTheColumnItLiesIn) {
  const ColumnHoldCase& c = GetParam();
  const RowPoint point = rowPointAt(ImVec2(c.xInNarrowRow, 76), kNarrowRow, kTableColumns);
  EXPECT_FLOAT_EQ(rowPointOnScreen(point, kNarrowRow).x, c.xInNarrowRow) << c.what;
  const ImVec2 moved = rowPointOnScreen(point, kWideRow);
  EXPECT_FLOAT_EQ(moved.x, c.xInWideRow) << c.what;
  EXPECT_FLOAT_EQ(moved.y, 326) << c.what;
}

// Platform: 100 + 0.58 × 1000 = 680 in the narrow row, so 700 lies 20 in; in the wide row 100 +
// 0.58 × 2000 = 1260, plus 20 is 1280. The dots start 42 left of the right edge: 1058, so 1072 is
// 14 in, and 2058 + 14 = 2072.
INSTANTIATE_TEST_SUITE_P(Columns, RowPointTest,
                         ::testing::Values(ColumnHoldCase{"the name keeps to the left edge", 130, 130},
                                           ColumnHoldCase{"the platform column starts at 58 %", 700, 1280},
                                           ColumnHoldCase{"the editor column starts at 76 %", 900, 1660},
                                           ColumnHoldCase{"the dots keep to the right edge", 1072, 2072}));

struct MenuFitCase {
  const char* what;
  ImVec2 point;
};

class MenuPositionTest : public ::testing::TestWithParam<MenuFitCase> {};

TEST_P(MenuPositionTest, MenuStaysInsideAndTouchesItsPoint) {
  const MenuFitCase& c = GetParam();
  const ImVec2 size(150, 100);
  const ImRect allowed(ImVec2(3, 3), ImVec2(997, 797));
  const ImVec2 at = menuPositionAt(c.point, size, allowed);
  const ImRect menu(at, ImVec2(at.x + size.x, at.y + size.y));
  EXPECT_TRUE(allowed.Contains(menu)) << c.what;
  // Dear ImGui keeps one pixel clear around the point; ImRect excludes its far edges.
  ImRect reach = menu;
  reach.Expand(1.5f);
  EXPECT_TRUE(reach.Contains(c.point)) << c.what << ": the menu hangs from its point";
}

INSTANTIATE_TEST_SUITE_P(Places, MenuPositionTest,
                         ::testing::Values(MenuFitCase{"room everywhere", ImVec2(400, 300)},
                                           MenuFitCase{"near the right edge", ImVec2(960, 300)},
                                           MenuFitCase{"near the bottom", ImVec2(400, 760)},
                                           MenuFitCase{"near the bottom right corner", ImVec2(960, 760)}));

} // namespace
} // namespace zarn
