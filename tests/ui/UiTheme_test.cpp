#include "HeadlessUi.h"

#include "ui/host/UiTheme.h"
#include "ui/host/UiThemeState.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>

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

/// Whether `c` is drawn into `font`'s part of the atlas, not only held by a placeholder.
bool hasTexels(const ImFont* font, ImWchar c) {
  const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
  return glyph && !theme::isPlaceholder(*glyph);
}

/// Draws `text` in each design size of `sizes`, as a screen does: asked for, then drawn.
void drawInSizes(const std::string& text, std::initializer_list<float> sizes) {
  uiThemeRequestGlyphs(text);
  float y = 10.0f;
  for (float size : sizes) {
    ImFont* font = uiThemeFont(size);
    ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(10.0f, y), 0xFFFFFFFF, text.c_str());
    y += font->FontSize * 1.5f;
  }
}

/// `count` ideographs from `first` on, as UTF-8.
std::string ideographs(unsigned int first, unsigned int count) {
  std::string text;
  for (unsigned int c = first; c < first + count; ++c) {
    char utf8[5] = {};
    ImTextCharToUtf8(utf8, c);
    text += utf8;
  }
  return text;
}

class ThemeScriptTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ThemeScriptTest, DrawnTextHasItsGlyphsInTheSizesItWasDrawnInFromTheNextFrame) {
  HeadlessUi ui;
  const std::vector<ImWchar> characters = codepointsOf(GetParam());
  std::vector<ImWchar> extras;
  std::copy_if(characters.begin(), characters.end(), std::back_inserter(extras),
               [](ImWchar c) { return uiThemeFont(14.0f)->FindGlyphNoFallback(c) == nullptr; });
  ASSERT_FALSE(extras.empty()) << "the text needs characters beyond the base ranges";
  ui.windowFrame([this] { drawInSizes(GetParam(), {11.0f, 28.0f}); });
  ui.windowFrame([] {});
  for (ImWchar c : characters) {
    for (float size : {11.0f, 28.0f}) {
      EXPECT_TRUE(hasTexels(uiThemeFont(size), c)) << "U+" << std::hex << c << " at " << size;
    }
  }
  for (ImWchar c : extras) {
    EXPECT_FALSE(hasTexels(uiThemeFont(14.0f), c)) << "U+" << std::hex << c << " is not drawn at 14";
  }
  // Drawn in another size later, it is there from the frame after.
  ui.windowFrame([this] { drawInSizes(GetParam(), {14.0f}); });
  ui.windowFrame([] {});
  for (ImWchar c : characters) {
    EXPECT_TRUE(hasTexels(uiThemeFont(14.0f), c)) << "U+" << std::hex << c << " at 14";
  }
  // Drawing text that is there changes nothing.
  const ImTextureID texture = ImGui::GetIO().Fonts->TexID;
  const int height = ImGui::GetIO().Fonts->TexHeight;
  ui.windowFrame([this] { drawInSizes(GetParam(), {11.0f, 14.0f, 28.0f}); });
  EXPECT_FALSE(ui.integration.frameRequested);
  ui.windowFrame([] {});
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

TEST(ThemeTest, FarMoreCharactersThanTheBandHoldsAreEachDrawnTheFrameAfterTheyAreShown) {
  int startHeight = 0;
  {
    HeadlessUi probe;
    startHeight = ImGui::GetIO().Fonts->TexHeight;
  }
  // A renderer whose largest texture holds the band it starts with and no more: room for a few hundred glyphs.
  HeadlessUi ui(ImVec2(1180, 740), 1.0f, startHeight);
  constexpr unsigned int kFirst = 0x4E00;
  constexpr unsigned int kBatch = 100;
  constexpr unsigned int kCharacters = 3000;
  const auto showBatch = [&](unsigned int first) {
    const std::string text = ideographs(first, kBatch);
    // Five rows of twenty, as a list of names shows them.
    ui.windowFrame([&] {
      for (unsigned int row = 0; row < 5; ++row) {
        const std::string line = text.substr(row * 20 * 3, 20 * 3);
        uiThemeRequestGlyphs(line);
        ImFont* font = uiThemeFont(14.0f);
        ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(10.0f, 10.0f + 20.0f * row), 0xFFFFFFFF,
                                            line.c_str());
      }
    });
    ui.windowFrame([] {});
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const GlyphBand& band = theme::state().band;
    for (unsigned int c = first; c < first + kBatch; ++c) {
      const ImFontGlyph* glyph = uiThemeFont(14.0f)->FindGlyphNoFallback(static_cast<ImWchar>(c));
      ASSERT_TRUE(glyph && !theme::isPlaceholder(*glyph)) << "U+" << std::hex << c;
      // Its texels are its own: inside the band, with ink.
      const int x0 = static_cast<int>(std::lround(glyph->U0 * atlas.TexWidth));
      const int y0 = static_cast<int>(std::lround(glyph->V0 * atlas.TexHeight));
      const int x1 = static_cast<int>(std::lround(glyph->U1 * atlas.TexWidth));
      const int y1 = static_cast<int>(std::lround(glyph->V1 * atlas.TexHeight));
      ASSERT_GE(y0, band.top()) << "U+" << std::hex << c;
      ASSERT_LE(y1, atlas.TexHeight) << "U+" << std::hex << c;
      int ink = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          ink += band.texels()[static_cast<std::size_t>(y * atlas.TexWidth + x)] > 0;
        }
      }
      EXPECT_GT(ink, 0) << "U+" << std::hex << c;
    }
    EXPECT_LE(atlas.TexHeight, startHeight);
  };
  for (unsigned int first = kFirst; first < kFirst + kCharacters; first += kBatch) {
    showBatch(first);
  }
  // The first names, let go long ago, are drawn again when they are shown again.
  EXPECT_TRUE(theme::isPlaceholder(*uiThemeFont(14.0f)->FindGlyphNoFallback(static_cast<ImWchar>(kFirst))));
  showBatch(kFirst);
  // An accented letter after them all is drawn too.
  ui.windowFrame([] { drawInSizes("Nguyễn", {14.0f}); });
  ui.windowFrame([] {});
  EXPECT_TRUE(hasTexels(uiThemeFont(14.0f), 0x1EC5));
}

TEST(ThemeTest, GlyphBandGrowsKeepingTheGlyphsDrawnBefore) {
  HeadlessUi ui;
  const int startHeight = ImGui::GetIO().Fonts->TexHeight;
  // Batches of ideographs in every size until the band has grown.
  unsigned int first = 0x4E00;
  while (ImGui::GetIO().Fonts->TexHeight == startHeight && first < 0x4E00 + 2000) {
    ui.windowFrame([&] { drawInSizes(ideographs(first, 20), {11.0f, 14.0f, 20.0f, 28.0f}); });
    ui.windowFrame([] {});
    first += 20;
  }
  ASSERT_GT(ImGui::GetIO().Fonts->TexHeight, startHeight);
  for (unsigned int c = 0x4E00; c < first; ++c) {
    for (float size : {11.0f, 28.0f}) {
      const ImFontGlyph* glyph = uiThemeFont(size)->FindGlyphNoFallback(static_cast<ImWchar>(c));
      ASSERT_TRUE(glyph && !theme::isPlaceholder(*glyph)) << "U+" << std::hex << c << " at " << size;
      EXPECT_LE(glyph->V1, 1.0f);
      EXPECT_GE(glyph->V0 * ImGui::GetIO().Fonts->TexHeight, theme::state().band.top() - 0.5f);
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
