#include "HeadlessUi.h"

#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

using test::HeadlessUi;

class ThemeFontTest : public ::testing::TestWithParam<float> {};

TEST_P(ThemeFontTest, EverySizeTheScreensUseIsBuiltExactly) {
  HeadlessUi ui;
  ImFont* font = uiThemeFont(GetParam());
  ASSERT_NE(font, nullptr);
  EXPECT_FLOAT_EQ(font->FontSize, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThemeFontTest,
                         ::testing::Values(11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 15.0f, 16.0f, 16.5f, 17.0f,
                                           20.0f, 22.0f, 28.0f));

TEST(ThemeTest, SizeOutsideTheRangeGetsTheNearestFont) {
  HeadlessUi ui;
  EXPECT_FLOAT_EQ(uiThemeFont(4.0f)->FontSize, 11.0f);
  EXPECT_FLOAT_EQ(uiThemeFont(90.0f)->FontSize, 28.0f);
}

TEST(ThemeTest, ScaleChangeRebuildsTheFontsAtTheNextFrame) {
  HeadlessUi ui;
  ui.frame([] {});
  ui.frame([] { uiThemeSetScale(2.0f); });
  // The harness asks for scale 1 every frame; this frame keeps the 2 that was pending at its start.
  ui.integration.beforeNewFrame();
  ImGui::NewFrame();
  const float px = uiThemePx(10.0f);
  const float fontSize = uiThemeFont(16.0f)->FontSize;
  ImGui::Render();
  EXPECT_FLOAT_EQ(px, 20.0f);
  EXPECT_FLOAT_EQ(fontSize, 32.0f);
}

TEST(ThemeTest, FontsCarryLatinExtendedGreekAndCyrillic) {
  HeadlessUi ui;
  if (test::testFontPath().empty()) {
    GTEST_SKIP() << "Roboto is not installed";
  }
  ImFont* font = uiThemeFont(14.0f);
  for (ImWchar c : {ImWchar(0x0151), ImWchar(0x01B0), ImWchar(0x03BB), ImWchar(0x0416), ImWchar(0x2026)}) {
    EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;
  }
}

TEST(ThemeTest, WrappedTextBreaksWhereTheMeasureSays) {
  HeadlessUi ui;
  const char* text = "Running from launcher_config.example.json. Create launcher_config.json with real Google OAuth "
                     "credentials to enable sign-in.";
  const ImU32 colour = 0xFF123456;
  ImVec2 measured;
  ui.windowFrame([&] {
    ImFont* font = uiThemeFont(14.0f);
    measured = font->CalcTextSizeA(font->FontSize, FLT_MAX, 300.0f, text);
    uiThemeTextWrapped(ImGui::GetWindowDrawList(), font, ImVec2(10, 10), colour, text, 300.0f, 4.0f);
  });
  const auto bounds = ui.boundsOfColour(colour);
  ASSERT_TRUE(bounds);
  ASSERT_GT(measured.y, 14.0f * 2) << "the sample must wrap";
  // The glyphs of the last line end inside it (descenders may reach a pixel past the line height).
  EXPECT_LE(bounds->Max.y, 10 + measured.y + 2.0f);
  EXPECT_GT(bounds->Max.y, 10 + measured.y - 14.0f);
  EXPECT_LE(bounds->Max.x, 10 + 300.0f);
}

TEST(ThemeTest, SpinnerAsksForFramesAndTheRevealEnds) {
  HeadlessUi ui;
  ui.windowFrame([] { uiThemeSpinner(ImGui::GetWindowDrawList(), ImVec2(50, 50), 18.0f, 0.0f, 0xFFFFFFFF); });
  EXPECT_TRUE(ui.integration.animationRequested);

  const ImRect window(ImVec2(0, 0), ImVec2(1180, 740));
  ui.windowFrame([&] { uiThemeReveal(ImGui::GetWindowDrawList(), window); });
  EXPECT_TRUE(ui.integration.animationRequested) << "the window fades in at start";
  for (int i = 0; i < 60; ++i) {
    ui.windowFrame([&] { uiThemeReveal(ImGui::GetWindowDrawList(), window); });
  }
  EXPECT_FALSE(ui.integration.animationRequested) << "a second after start the fade is over";
}

TEST(ThemeTest, BadgeWidthGrowsWithTheLabelAndTheBadgeFillsIt) {
  HeadlessUi ui;
  EXPECT_GT(uiThemeBadgeWidth("Installed"), uiThemeBadgeWidth("Idle"));
  const ImU32 successDot = IM_COL32(34, 197, 94, 255);
  ui.windowFrame([] {
    uiThemeBadge("badge", ImGui::GetWindowDrawList(), ImVec2(40, 40), "Installed", UiThemeBadgeStatus::Success);
  });
  const auto dot = ui.boundsOfColour(successDot);
  ASSERT_TRUE(dot);
  EXPECT_GT(dot->Min.x, 40.0f);
  EXPECT_LT(dot->Max.x, 40.0f + uiThemeBadgeWidth("Installed"));
}

} // namespace
} // namespace zarn
