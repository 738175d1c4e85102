/*
 * Tests the button, progress bar, star and icon drawing helpers by running frames in a headless
 * UI, setting the mouse before each frame and then checking which fill colours were drawn and
 * where their vertices lie. Button tests run once per button kind against that kind's normal,
 * hovered and held colours. They depend on the fixture's single HeadlessUi keeping its input state
 * from one frameWith call to the next, so a press and its release can land in different frames.
 */
#include "HeadlessUi.h"

#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zarn {
namespace {

using test::HeadlessUi;

using ButtonFunction = bool (*)(const char*, ImVec2, ImVec2, float);

// One button function paired with the fill colour it is expected to draw in each mouse state.
struct ButtonKind {
  const char* name;
  ButtonFunction draw;
  ImU32 normal;
  ImU32 hovered;
  ImU32 held;
};

const ButtonKind kButtons[] = {
    {"primary", primaryButton, 0xFFFD6E0D, 0xFFD75E0B, 0xFFCA580A},
    {"secondary", secondaryButton, 0xFF202020, 0xFF2A2A2A, 0xFF303030},
};

// The button spans (100,100) to (300,140), so kInside (200,120) lies inside it and kOutside
// (600,400) lies well outside it.
const ImVec2 kButtonAt(100, 100);
const ImVec2 kButtonSize(200, 40);
const ImVec2 kInside(200, 120);
const ImVec2 kOutside(600, 400);

class ButtonTest : public ::testing::TestWithParam<ButtonKind> {
protected:
  /// Runs one frame with the mouse at `at` (held or not); true when the button reported a press.
  bool frameWith(ImVec2 at, bool down) {
    bool pressed = false;
    ui.setMouse(at, down);
    // The result comes from this single frame's draw call, so each call reports at most one
    // frame's press.
    ui.windowFrame([&] { pressed = GetParam().draw("Go", kButtonAt, kButtonSize, 15.0f); });
    return pressed;
  }

  HeadlessUi ui;
};

// Hovering, then pressing, reports nothing; only the release frame over the button returns true,
// and the frame after it is false again.
TEST_P(ButtonTest, PressCountsOnTheReleaseOverTheButton) {
  EXPECT_FALSE(frameWith(kInside, false));
  EXPECT_FALSE(frameWith(kInside, true));
  EXPECT_TRUE(frameWith(kInside, false));
  EXPECT_FALSE(frameWith(kInside, false));
}

TEST_P(ButtonTest, ReleaseAwayFromTheButtonIsNoPress) {
  frameWith(kInside, false);
  frameWith(kInside, true);
  // Dragging out while held and releasing outside cancels the press.
  EXPECT_FALSE(frameWith(kOutside, true));
  EXPECT_FALSE(frameWith(kOutside, false));
}

TEST_P(ButtonTest, PressThatStartedElsewhereIsNoPress) {
  frameWith(kOutside, false);
  frameWith(kOutside, true);
  // The mouse went down outside, so moving in and releasing over the button must not count.
  EXPECT_FALSE(frameWith(kInside, true));
  EXPECT_FALSE(frameWith(kInside, false));
}

TEST_P(ButtonTest, FillFollowsHoverAndHold) {
  frameWith(kOutside, false);
  EXPECT_TRUE(ui.drewColour(GetParam().normal));
  frameWith(kInside, false);
  EXPECT_TRUE(ui.drewColour(GetParam().hovered));
  // Each state replaces the previous fill rather than drawing both colours in one frame.
  EXPECT_FALSE(ui.drewColour(GetParam().normal));
  frameWith(kInside, true);
  EXPECT_TRUE(ui.drewColour(GetParam().held));
  EXPECT_FALSE(ui.drewColour(GetParam().hovered));
}

TEST_P(ButtonTest, FillCoversTheGivenRectangle) {
  frameWith(kOutside, false);
  const auto bounds = ui.boundsOfColour(GetParam().normal);
  ASSERT_TRUE(bounds);
  // One pixel of slack covers anti-aliasing at the edges of the fill.
  EXPECT_NEAR(bounds->Min.x, kButtonAt.x, 1.0f);
  EXPECT_NEAR(bounds->Min.y, kButtonAt.y, 1.0f);
  EXPECT_NEAR(bounds->Max.x, kButtonAt.x + kButtonSize.x, 1.0f);
  EXPECT_NEAR(bounds->Max.y, kButtonAt.y + kButtonSize.y, 1.0f);
}

TEST_P(ButtonTest, ClippedButtonDrawsNothingAndTakesNoClick) {
  // At (-400,-400) the button lies outside the visible area; the mouse at (-390,-390) is still
  // inside its rectangle, so a press would register if clipping did not stop it.
  const ImVec2 away(-400, -400);
  bool pressed = false;
  for (bool down : {false, true, false}) {
    ui.setMouse(ImVec2(away.x + 10, away.y + 10), down);
    // The press is ORed over the down, up, down sequence, so a press in any frame fails the test.
    ui.windowFrame([&] { pressed = pressed || GetParam().draw("Go", away, kButtonSize, 15.0f); });
  }
  EXPECT_FALSE(pressed);
  EXPECT_FALSE(ui.drewColour(GetParam().normal));
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonTest, ::testing::ValuesIn(kButtons),
                         [](const auto& param) { return std::string(param.param.name); });

struct ProgressCase {
  const char* name;
  float fraction;
  /// Width of the fill, or a negative value for none.
  float fillWidth;
};

class ProgressBarTest : public ::testing::TestWithParam<ProgressCase> {};

// The 200-wide bar always draws its border; the fill width is expected to be the fraction times
// 200, e.g. 0.5 gives 100 and 1.5 is capped at 200.
TEST_P(ProgressBarTest, FillFollowsTheFraction) {
  HeadlessUi ui;
  const ImVec2 min(50, 50);
  const ImVec2 max(250, 60);
  ui.windowFrame([&] { drawProgressBar(ImGui::GetWindowDrawList(), min, max, GetParam().fraction); });
  ASSERT_TRUE(ui.drewColour(uiThemeBorderStrong()));
  const auto fill = ui.boundsOfColour(uiThemeForeground());
  if (GetParam().fillWidth < 0) {
    EXPECT_FALSE(fill);
    return;
  }
  ASSERT_TRUE(fill);
  // Anti-aliasing insets the solid vertices by half a pixel on each side.
  EXPECT_NEAR(fill->Min.x, min.x, 1.0f);
  EXPECT_NEAR(fill->GetWidth(), GetParam().fillWidth, 1.5f);
}

// Zero, 0.001 and NaN draw no fill, while 0.0011, which would be only 0.22 wide, is drawn as a dot
// about 10 wide, matching the bar's height.
INSTANTIATE_TEST_SUITE_P(Fractions, ProgressBarTest,
                         ::testing::Values(ProgressCase{"zero", 0.0f, -1}, ProgressCase{"threshold", 0.001f, -1},
                                           ProgressCase{"nan", std::numeric_limits<float>::quiet_NaN(), -1},
                                           ProgressCase{"tiny_is_a_dot", 0.0011f, 10},
                                           ProgressCase{"half", 0.5f, 100}, ProgressCase{"over_full", 1.5f, 200}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StarTest, FilledStarPointsUp) {
  HeadlessUi ui;
  const ImVec2 centre(300, 300);
  const float radius = 40.0f;
  const ImU32 colour = 0xFF00D7FF;
  ui.windowFrame([&] { drawStar(ImGui::GetWindowDrawList(), centre, radius, colour, true); });
  const auto bounds = ui.boundsOfColour(colour);
  ASSERT_TRUE(bounds);
  // The outline's mitred tips reach a little past the points, evenly on every side.
  const float above = centre.y - bounds->Min.y;
  const float below = bounds->Max.y - centre.y;
  // A star pointing up reaches the full radius above the centre but only radius times sin 54°
  // below it; for radius 40 that gap is about 7.6, and 80% of it (about 6.1) is required.
  EXPECT_GT(above, radius);
  EXPECT_GT(above - below, radius * (1.0f - std::sin(54.0f * IM_PI / 180.0f)) * 0.8f);
  // The star is symmetric left to right, so its bounds stay centred on the x of the centre.
  EXPECT_NEAR(bounds->GetCenter().x, centre.x, 0.5f);
}

TEST(StarTest, OutlineStarLeavesTheMiddleEmpty) {
  HeadlessUi ui;
  const ImVec2 centre(300, 300);
  const ImU32 colour = 0xFF00D7FF;
  ui.windowFrame([&] { drawStar(ImGui::GetWindowDrawList(), centre, 40.0f, colour, false); });
  const ImDrawList* list = ImGui::GetDrawData()->CmdLists[0];
  for (const ImDrawVert& vertex : list->VtxBuffer) {
    if (vertex.col == colour) {
      // Every vertex of the outline colour must be farther than 40 × 0.4 × 0.7 = 11.2 from the
      // centre, so nothing fills the middle.
      EXPECT_GT(std::hypot(vertex.pos.x - centre.x, vertex.pos.y - centre.y), 40.0f * 0.4f * 0.7f);
    }
  }
}

struct IconCase {
  const char* name;
  void (*draw)(ImDrawList*, ImVec2, float, ImU32);
};

class IconTest : public ::testing::TestWithParam<IconCase> {};

TEST_P(IconTest, FitsItsSizeAtThreeQuartersHigh) {
  HeadlessUi ui;
  const ImU32 colour = 0xFFA0A0A0;
  ui.windowFrame([&] { GetParam().draw(ImGui::GetWindowDrawList(), ImVec2(40, 40), 16.0f, colour); });
  const auto bounds = ui.boundsOfColour(colour);
  ASSERT_TRUE(bounds);
  // An icon of size 16 is expected to be 16 wide and 12 high, within two pixels.
  EXPECT_NEAR(bounds->GetWidth(), 16.0f, 2.0f);
  EXPECT_NEAR(bounds->GetHeight(), 12.0f, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Icons, IconTest,
                         ::testing::Values(IconCase{"folder", drawFolderIcon}, IconCase{"drive", drawDriveIcon},
                                           IconCase{"download", drawDownloadIcon}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace zarn
