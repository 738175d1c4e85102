#include "HeadlessUi.h"

#include "ui/host/UiTheme.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

using test::codepointsOf;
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

TEST(ThemeTest, FontsCarryLatinOfEuropeanNamesFromTheStart) {
  HeadlessUi ui;
  if (test::testFontPath().empty()) {
    GTEST_SKIP() << "Roboto is not installed";
  }
  for (ImWchar c : codepointsOf("Zoë Łukasz Ödön Şükrü Åsa – “…” €")) {
    EXPECT_NE(uiThemeFont(14.0f)->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c;
  }
}

class ThemeScriptTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ThemeScriptTest, RequestedTextHasItsGlyphsInEverySizeFromTheNextFrame) {
  HeadlessUi ui;
  const std::vector<ImWchar> characters = codepointsOf(GetParam());
  uiThemeRequestGlyphs(GetParam());
  ui.frame([] {});
  for (float size : {11.0f, 14.0f, 28.0f}) {
    for (ImWchar c : characters) {
      EXPECT_NE(uiThemeFont(size)->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << c << " at " << size;
    }
  }
  // Asking again for text that is there changes nothing.
  const ImTextureID texture = ImGui::GetIO().Fonts->TexID;
  const int height = ImGui::GetIO().Fonts->TexHeight;
  uiThemeRequestGlyphs(GetParam());
  ui.frame([] {});
  EXPECT_EQ(ImGui::GetIO().Fonts->TexID, texture);
  EXPECT_EQ(ImGui::GetIO().Fonts->TexHeight, height);
}

// Names in Greek, Cyrillic, Chinese, Japanese, Korean, Arabic, Hebrew, Thai and Vietnamese.
INSTANTIATE_TEST_SUITE_P(Scripts, ThemeScriptTest,
                         ::testing::Values("Ελένη Παπαδοπούλου", "Жанна Иванова", "王小明 项目", "山田 プロジェクト",
                                           "김민준", "محمد العلي", "דוד כהן", "สมชาย ใจดี", "Nguyễn Văn Đức"));

TEST(ThemeTest, CharactersAreNotInTheFontsBeforeTheyAreAskedFor) {
  HeadlessUi ui;
  const ImWchar cjk = 0x738B; // 王
  EXPECT_EQ(uiThemeFont(14.0f)->FindGlyphNoFallback(cjk), nullptr);
  uiThemeRequestGlyphs("王");
  EXPECT_EQ(uiThemeFont(14.0f)->FindGlyphNoFallback(cjk), nullptr) << "the atlas changes only between frames";
  ui.frame([] {});
  EXPECT_NE(uiThemeFont(14.0f)->FindGlyphNoFallback(cjk), nullptr);
}

TEST(ThemeTest, NewCharactersAskForTheNextFrameAtOnce) {
  HeadlessUi ui;
  ui.frame([] { uiThemeRequestGlyphs("Ada 王"); });
  EXPECT_TRUE(ui.integration.frameRequested) << "the next frame draws the new glyph, idle window or not";
  ui.frame([] { uiThemeRequestGlyphs("Ada 王"); });
  EXPECT_FALSE(ui.integration.frameRequested) << "characters already there ask for nothing";
}

TEST(ThemeTest, GlyphBandGrowsToTheRenderersLimitKeepingEveryGlyphInside) {
  constexpr int kLimit = 2048;
  HeadlessUi ui(ImVec2(1180, 740), 1.0f, kLimit);
  // Far more ideographs than the renderer's largest texture holds in every size, a batch a frame.
  for (unsigned int first = 0x4E00; first < 0x4E00 + 1200; first += 100) {
    std::string text;
    for (unsigned int c = first; c < first + 100; ++c) {
      char utf8[5] = {};
      ImTextCharToUtf8(utf8, c);
      text += utf8;
    }
    uiThemeRequestGlyphs(text);
    ui.frame([] {});
  }
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_EQ(atlas.TexHeight, kLimit) << "the band takes what the renderer allows";
  EXPECT_NE(uiThemeFont(28.0f)->FindGlyphNoFallback(0x4E00), nullptr) << "the first characters stay";
  EXPECT_EQ(uiThemeFont(11.0f)->FindGlyphNoFallback(0x4E00 + 1199), nullptr) << "the last ones find no room";
  for (const ImFont* font : atlas.Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      EXPECT_LE(glyph.V1, 1.0f) << "U+" << std::hex << glyph.Codepoint;
    }
  }
}

class ThemeScaleTest : public ::testing::TestWithParam<int> {};

TEST_P(ThemeScaleTest, EverySizeFitsTheSoftwareRenderersLargestTexture) {
  constexpr int kSoftwareRendererLimit = 16384;
  const auto scale = static_cast<float>(GetParam());
  HeadlessUi ui(ImVec2(1180 * scale, 740 * scale), scale, kSoftwareRendererLimit);
  uiThemeRequestGlyphs("王小明 محمد สมชาย Жанна");
  ui.frame([] {});
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_LE(atlas.TexWidth, kSoftwareRendererLimit);
  EXPECT_LE(atlas.TexHeight, kSoftwareRendererLimit);
  for (float size : {11.0f, 16.5f, 28.0f}) {
    EXPECT_FLOAT_EQ(uiThemeFont(size)->FontSize, size * scale);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ThemeScaleTest, ::testing::Values(1, 2, 3, 4));

TEST(ThemeTest, AtlasTooLargeForTheRendererFallsBackToFewerSizes) {
  constexpr int kSmallLimit = 1024;
  HeadlessUi ui(ImVec2(4720, 2960), 4.0f, kSmallLimit);
  ui.frame([] {});
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_LE(atlas.TexWidth, kSmallLimit);
  EXPECT_LE(atlas.TexHeight, kSmallLimit);
  ImFont* font = uiThemeFont(14.0f);
  EXPECT_NE(font->FindGlyphNoFallback('A'), nullptr);
  EXPECT_GT(font->FontSize, 0.0f);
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
