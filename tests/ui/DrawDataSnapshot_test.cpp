/*
 * Tests of DrawDataSnapshot, which captures a frame's draw data together with the clear colour and
 * window size. Two snapshots compare equal only when nothing visible changed. changedRegion bounds
 * the area that differs, or gives nothing when shapes were added. Each frame is drawn in a
 * headless UI with the mouse placed where a test wants it.
 */
#include "HeadlessUi.h"

#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"
#include "ui/host/DrawDataSnapshot.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

using test::HeadlessUi;

/// The host skips a frame whose snapshot equals the one on screen.
class DrawDataSnapshotTest : public ::testing::Test {
protected:
  // Draws a single Cancel button covering x 100 to 300 and y 100 to 140, with the mouse at the
  // given point. The frame is captured at 1180 x 740.
  DrawDataSnapshot frameWithMouseAt(ImVec2 mouse, const float clear[4] = kClear) {
    ui.setMouse(mouse, false);
    ui.windowFrame([] { secondaryButton("Cancel", ImVec2(100, 100), ImVec2(200, 40), 15.0f); });
    DrawDataSnapshot snapshot;
    snapshot.capture(ImGui::GetDrawData(), clear, 1180, 740);
    return snapshot;
  }

  // The default clear colour. Snapshots only compare alike when they share it.
  static constexpr float kClear[4] = {0.1f, 0.1f, 0.1f, 1.0f};
  HeadlessUi ui;
};

// Both mouse points lie outside the button's 100..300 by 100..140 area, so nothing hovers.
TEST_F(DrawDataSnapshotTest, UnchangedFramesAreEqual) {
  const DrawDataSnapshot first = frameWithMouseAt(ImVec2(600, 600));
  const DrawDataSnapshot second = frameWithMouseAt(ImVec2(610, 600));
  EXPECT_EQ(first, second) << "moving the mouse over nothing changes no pixel";
}

TEST_F(DrawDataSnapshotTest, HoverChangesTheFrame) {
  const DrawDataSnapshot away = frameWithMouseAt(ImVec2(600, 600));
  // The point (150, 120) is inside the button, so the button draws in its hover state.
  const DrawDataSnapshot over = frameWithMouseAt(ImVec2(150, 120));
  EXPECT_NE(away, over);
}

TEST_F(DrawDataSnapshotTest, ClearColourAndSizeCount) {
  const DrawDataSnapshot first = frameWithMouseAt(ImVec2(600, 600));
  // Only the first channel differs from kClear, and that alone must make the snapshots unequal.
  const float otherClear[4] = {0.2f, 0.1f, 0.1f, 1.0f};
  EXPECT_NE(first, frameWithMouseAt(ImVec2(600, 600), otherClear));
  DrawDataSnapshot resized;
  // This reuses the draw data of the frame just drawn, so only the width, 1200 instead of 1180,
  // differs from first.
  resized.capture(ImGui::GetDrawData(), kClear, 1200, 740);
  EXPECT_NE(first, resized);
}

TEST_F(DrawDataSnapshotTest, HoverChangesOnlyTheButtonsRegion) {
  const DrawDataSnapshot away = frameWithMouseAt(ImVec2(600, 600));
  const DrawDataSnapshot over = frameWithMouseAt(ImVec2(150, 120));
  const std::optional<ImRect> region = over.changedRegion(away);
  ASSERT_TRUE(region);
  // The region must fit within the button grown by 2 on each side and cover the button shrunk by
  // 1.
  EXPECT_TRUE(ImRect(ImVec2(98, 98), ImVec2(302, 142)).Contains(*region)) << "the button at (100, 100) 200 x 40";
  EXPECT_TRUE(region->Contains(ImRect(ImVec2(101, 101), ImVec2(299, 139))));
}

// Only the spinner's time changes between the two frames. The button elsewhere stays the same and
// must fall outside the region.
TEST_F(DrawDataSnapshotTest, TurningSpinnerChangesOnlyItsSquare) {
  const auto spinnerFrame = [this](float time) {
    ui.windowFrame([time] {
      secondaryButton("Cancel", ImVec2(100, 300), ImVec2(200, 40), 15.0f);
      uiThemeSpinner(ImGui::GetWindowDrawList(), ImVec2(200, 200), 18.0f, time, 0xFFA0A0A0);
    });
    DrawDataSnapshot snapshot;
    snapshot.capture(ImGui::GetDrawData(), kClear, 1180, 740);
    return snapshot;
  };
  const DrawDataSnapshot first = spinnerFrame(0.0f);
  const DrawDataSnapshot later = spinnerFrame(0.25f);
  const std::optional<ImRect> region = later.changedRegion(first);
  ASSERT_TRUE(region);
  // The spinner is centred at (200, 200) with radius 18. The region must stay within 22 of the
  // centre, that is 178 to 222 on each axis.
  EXPECT_TRUE(ImRect(ImVec2(178, 178), ImVec2(222, 222)).Contains(*region));
}

TEST_F(DrawDataSnapshotTest, NewShapesNeedTheWholeFrame) {
  const DrawDataSnapshot before = frameWithMouseAt(ImVec2(600, 600));
  ui.windowFrame([] {
    secondaryButton("Cancel", ImVec2(100, 100), ImVec2(200, 40), 15.0f);
    secondaryButton("Retry", ImVec2(100, 200), ImVec2(200, 40), 15.0f);
  });
  DrawDataSnapshot after;
  after.capture(ImGui::GetDrawData(), kClear, 1180, 740);
  // A second button adds shapes. No region is given, so the whole frame has to be redrawn.
  EXPECT_FALSE(after.changedRegion(before));
}

} // namespace
} // namespace zarn
