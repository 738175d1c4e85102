#include "DrawnText.h"
#include "HeadlessUi.h"

#include "ui/host/UiTheme.h"
#include "ui/host/UiThemeState.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace zarn {
namespace {

using test::codepointsOf;
using test::HeadlessUi;
using test::ideographs;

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

TEST(ThemeTest, ACharacterSeenForTheFirstTimeIsDrawnBlankAtItsWidthInThatFrame) {
  HeadlessUi ui;
  const ImWchar cjk = 0x738B; // 王
  ImFont* font = uiThemeFont(14.0f);
  EXPECT_EQ(font->FindGlyphNoFallback(cjk), nullptr) << "not in the fonts before it is asked for";
  const char* text = "a王b";
  float firstWidth = 0.0f;
  ui.windowFrame([&] {
    drawInSizes(text, {14.0f});
    firstWidth = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text).x;
  });
  const test::StandIns first = test::drawnStandIns();
  EXPECT_EQ(first.fallbacks, 0) << "no \"?\" stands in for it";
  EXPECT_EQ(first.placeholders, 1) << "it is drawn blank";
  EXPECT_TRUE(ui.integration.frameRequested) << "the next frame draws its glyph, idle window or not";
  ui.windowFrame([&] { drawInSizes(text, {14.0f}); });
  EXPECT_TRUE(hasTexels(font, cjk));
  EXPECT_EQ(test::drawnStandIns().placeholders, 0);
  EXPECT_FALSE(ui.integration.frameRequested) << "characters already there ask for nothing";
  EXPECT_FLOAT_EQ(font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text).x, firstWidth) << "at its true width";
}

TEST(ThemeTest, OnlyTheCharactersNotClippedGetGlyphs) {
  HeadlessUi ui;
  const std::string line = ideographs(0x4E00, 40);
  ImFont* font = uiThemeFont(14.0f);
  // Ten characters' width shows of the line; another line lies wholly below the clip rectangle.
  const float shown = 10.0f * font->FontSize;
  const auto draw = [&] {
    uiThemeRequestGlyphs(line);
    uiThemeRequestGlyphs(ideographs(0x5000, 10));
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect(ImVec2(10.0f, 10.0f), ImVec2(10.0f + shown, 40.0f));
    list->AddText(font, font->FontSize, ImVec2(10.0f, 10.0f), 0xFFFFFFFF, line.c_str());
    list->AddText(font, font->FontSize, ImVec2(10.0f, 60.0f), 0xFFFFFFFF, ideographs(0x5000, 10).c_str());
    list->PopClipRect();
  };
  ui.windowFrame(draw);
  ui.windowFrame(draw);
  int drawn = 0;
  for (unsigned int c = 0x4E00; c < 0x4E00 + 40; ++c) {
    drawn += hasTexels(font, static_cast<ImWchar>(c));
  }
  // A character is in sight when its pen position is inside the rectangle; ideographs are all of one width.
  const float advance = font->FindGlyphNoFallback(0x4E00)->AdvanceX;
  EXPECT_EQ(drawn, static_cast<int>(std::floor(shown / advance)) + 1) << "the characters in sight and no more";
  EXPECT_TRUE(hasTexels(font, 0x4E00));
  for (unsigned int c = 0x5000; c < 0x5000 + 10; ++c) {
    EXPECT_FALSE(hasTexels(font, static_cast<ImWchar>(c))) << "U+" << std::hex << c;
  }
  EXPECT_EQ(test::drawnStandIns().placeholders, 0);
  EXPECT_FALSE(ui.integration.frameRequested);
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

/// The font texture's uploads through the integration, counted.
void countUploads(HeadlessUi& ui, int& uploads) {
  ui.integration.growFontTexture = [&uploads](int, const unsigned char*) { ++uploads; };
  ui.integration.writeFontTexture = [&uploads](int, int, int, int, const unsigned char*) { ++uploads; };
}

class ThemeScreenTest : public ::testing::TestWithParam<int> {};

TEST_P(ThemeScreenTest, AScreenOfLongNamesIsDrawnWholeInTheNextFrameThenRests) {
  constexpr int kSoftwareRendererLimit = 16384;
  const auto scale = static_cast<float>(GetParam());
  HeadlessUi ui(ImVec2(1180 * scale, 740 * scale), scale, kSoftwareRendererLimit);
  int uploads = 0;
  countUploads(ui, uploads);
  // Ten names of 70 distinct ideographs, each with a path of four folders of 20, as the Projects page lists them.
  std::vector<std::string> lines;
  unsigned int next = 0x4E00;
  for (int project = 0; project < 10; ++project) {
    lines.push_back(ideographs(next, 70));
    next += 70;
    std::string path;
    for (int folder = 0; folder < 4; ++folder, next += 20) {
      path += "/" + ideographs(next, 20);
    }
    lines.push_back(path);
  }
  const auto draw = [&] {
    float y = uiThemePx(10.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ImFont* font = uiThemeFont(i % 2 == 0 ? 16.5f : 13.0f);
      uiThemeRequestGlyphs(lines[i]);
      ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(uiThemePx(10.0f), y), 0xFFFFFFFF,
                                          lines[i].c_str());
      y += font->FontSize * 1.5f;
    }
  };
  ui.windowFrame(draw);
  EXPECT_GT(test::drawnStandIns().placeholders, 1000);
  uploads = 0;
  ui.windowFrame(draw);
  EXPECT_EQ(test::drawnStandIns().placeholders, 0) << "every character in sight is drawn";
  EXPECT_EQ(test::drawnStandIns().fallbacks, 0);
  EXPECT_EQ(uploads, 1) << "the band grew and was packed once";
  EXPECT_FALSE(ui.integration.frameRequested);
  uploads = 0;
  ui.windowFrame(draw);
  EXPECT_EQ(uploads, 0) << "at rest";
  EXPECT_FALSE(ui.integration.frameRequested);
}

INSTANTIATE_TEST_SUITE_P(Scales, ThemeScreenTest, ::testing::Values(1, 2, 3, 4));

/// A renderer whose largest texture holds only the band the atlas starts with: room for a few hundred glyphs.
int startHeight() {
  HeadlessUi probe;
  return ImGui::GetIO().Fonts->TexHeight;
}

TEST(ThemeTest, GlyphsDrawnInAFrameStayInUseWhateverAskedForThem) {
  HeadlessUi ui(ImVec2(1180, 740), 1.0f, startHeight());
  // Shaped Arabic letters, asked for once, as the account name's drawn form is when it is first made.
  const std::string shaped = "\uFEAA\uFEE4\uFEA4\uFEE3";
  ImFont* font = uiThemeFont(14.0f);
  const auto drawName = [&] {
    ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(10.0f, 700.0f), 0xFFFFFFFF, shaped.c_str());
  };
  ui.windowFrame([&] {
    uiThemeRequestGlyphs(shaped);
    drawName();
  });
  // Screens of new names, each more than the band's free room, while the name stays in sight.
  for (unsigned int first = 0x4E00; first < 0x4E00 + 3000; first += 300) {
    const auto draw = [&] {
      drawName();
      for (unsigned int row = 0; row < 10; ++row) {
        const std::string line = ideographs(first + row * 30, 30);
        uiThemeRequestGlyphs(line);
        ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(10.0f, 10.0f + 20.0f * row), 0xFFFFFFFF,
                                            line.c_str());
      }
    };
    ui.windowFrame(draw);
    ui.windowFrame(draw);
    for (ImWchar c : codepointsOf(shaped.c_str())) {
      ASSERT_TRUE(hasTexels(font, c)) << "U+" << std::hex << c << " let go while drawn";
    }
    ASSERT_EQ(test::drawnStandIns().placeholders, 0);
  }
}

TEST(ThemeTest, TextTheRendererCannotHoldLeavesTheWindowAtRest) {
  HeadlessUi ui(ImVec2(1180, 740), 1.0f, startHeight());
  int uploads = 0;
  countUploads(ui, uploads);
  ImFont* font = uiThemeFont(28.0f);
  // Twenty rows of thirty large ideographs: twice what the band can ever hold.
  const auto draw = [&] {
    for (unsigned int row = 0; row < 20; ++row) {
      const std::string line = ideographs(0x4E00 + row * 30, 30);
      uiThemeRequestGlyphs(line);
      ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(10.0f, 10.0f + 32.0f * row), 0xFFFFFFFF,
                                          line.c_str());
    }
  };
  ui.windowFrame(draw);
  ASSERT_EQ(test::drawnStandIns().placeholders, 600);
  ui.windowFrame(draw);
  const int blank = test::drawnStandIns().placeholders;
  EXPECT_GT(blank, 0) << "the band cannot hold them all";
  EXPECT_LT(blank, 600) << "but holds what it can";
  EXPECT_FALSE(ui.integration.frameRequested) << "no frame follows for what cannot be drawn";
  uploads = 0;
  ui.windowFrame(draw);
  EXPECT_EQ(uploads, 0) << "nothing is packed again while the same text shows";
  EXPECT_EQ(test::drawnStandIns().placeholders, blank);
  EXPECT_FALSE(ui.integration.frameRequested);
  // Fewer characters in sight: room is found for them.
  const auto drawFewer = [&] {
    const std::string line = ideographs(0x4E00 + 19 * 30, 30);
    ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(10.0f, 10.0f), 0xFFFFFFFF, line.c_str());
  };
  ui.windowFrame(drawFewer);
  ui.windowFrame(drawFewer);
  EXPECT_EQ(test::drawnStandIns().placeholders, 0);
}

/// Frames as a host at rest draws them: one after `draw` changed, then only while the theme asks for the next.
void framesUntilRest(HeadlessUi& ui, const std::function<void()>& draw) {
  constexpr int kFramesAFullBandMayTake = 4;
  ui.windowFrame(draw);
  for (int frame = 0; frame < kFramesAFullBandMayTake && ui.integration.frameRequested; ++frame) {
    ui.windowFrame(draw);
  }
  ASSERT_FALSE(ui.integration.frameRequested) << "at rest";
}

/// A screen of `lines` names of `perLine` distinct ideographs from `first` on.
std::vector<std::string> screenOfNames(unsigned int first, int lines, unsigned int perLine) {
  std::vector<std::string> screen;
  for (int line = 0; line < lines; ++line) {
    screen.push_back(ideographs(first + static_cast<unsigned int>(line) * perLine, perLine));
  }
  return screen;
}

/// Draws `screen` line by line from `x`, as a screen does: asked for, then drawn.
void drawScreen(const std::vector<std::string>& screen, float x) {
  ImFont* font = uiThemeFont(14.0f);
  float y = 10.0f;
  for (const std::string& line : screen) {
    uiThemeRequestGlyphs(line);
    ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImVec2(x, y), 0xFFFFFFFF, line.c_str());
    y += font->FontSize * 1.5f;
  }
}

TEST(ThemeTest, AScreenShownAgainAfterOthersFilledTheBandIsDrawnWholeAtRest) {
  HeadlessUi ui(ImVec2(1180, 740), 1.0f, startHeight());
  // Two screens, each well within what the band can hold, both together not.
  const std::vector<std::string> first = screenOfNames(0x4E00, 16, 25);
  const std::vector<std::string> second = screenOfNames(0x4E00 + 16 * 25, 16, 25);
  const auto drawFirst = [&] { drawScreen(first, 10.0f); };
  const auto expectFirstWhole = [&](const char* when) {
    EXPECT_EQ(test::drawnStandIns().placeholders, 0) << when;
    EXPECT_EQ(test::drawnStandIns().fallbacks, 0) << when;
    for (const std::string& line : first) {
      EXPECT_TRUE(test::findText(line)) << when << ": " << line;
    }
  };
  framesUntilRest(ui, drawFirst);
  expectFirstWhole("at first");
  framesUntilRest(ui, [&] { drawScreen(second, 10.0f); });
  // Both in sight for a frame, as halfway through a scroll from one to the other, then the first alone.
  ui.windowFrame([&] {
    drawScreen(second, 10.0f);
    drawScreen(first, 600.0f);
  });
  framesUntilRest(ui, drawFirst);
  expectFirstWhole("shown again, at rest");
}

/// Chinese, Hebrew and shaped Arabic letters, none in the base ranges.
constexpr const char* kExtraScripts = "王小明דודכהן\uFEE3\uFEA4\uFEE4\uFEAA";

/// Draws `kExtraScripts` at the top left of the window in the 14 size, as a screen does: asked for, then drawn.
void drawExtraScripts() {
  uiThemeRequestGlyphs(kExtraScripts);
  ImFont* font = uiThemeFont(14.0f);
  ImGui::GetWindowDrawList()->AddText(font, font->FontSize, ImGui::GetCursorScreenPos(), 0xFFFFFFFF, kExtraScripts);
}

constexpr int kLowTextureLimit = 1024;

class ThemeSmallTextureTest : public ::testing::TestWithParam<int> {};

TEST_P(ThemeSmallTextureTest, ExtraCharactersAreBlankAtFirstAndDrawnAtRest) {
  const auto scale = static_cast<float>(GetParam());
  HeadlessUi ui(ImVec2(1180 * scale, 740 * scale), scale, kLowTextureLimit);
  ui.windowFrame(drawExtraScripts);
  EXPECT_EQ(test::drawnStandIns().fallbacks, 0);
  EXPECT_EQ(test::drawnStandIns().placeholders, static_cast<int>(codepointsOf(kExtraScripts).size()));
  framesUntilRest(ui, drawExtraScripts);
  EXPECT_EQ(test::drawnStandIns().fallbacks, 0);
  EXPECT_TRUE(test::findText(kExtraScripts));
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_LE(atlas.TexWidth, kLowTextureLimit);
  EXPECT_LE(atlas.TexHeight, kLowTextureLimit);
}

INSTANTIATE_TEST_SUITE_P(Scales, ThemeSmallTextureTest, ::testing::Values(1, 4));

TEST(ThemeTest, ExtraCharactersWithoutRoomForTheirGlyphsStayBlankAtTheirWidth) {
  constexpr float kScale = 4.0f;
  int atlasWithoutBand = 0;
  {
    HeadlessUi probe(ImVec2(1180 * kScale, 740 * kScale), kScale, kLowTextureLimit);
    atlasWithoutBand = theme::state().band.top();
  }
  const auto width = [] {
    ImFont* font = uiThemeFont(14.0f);
    return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, kExtraScripts).x;
  };
  float blankWidth = 0.0f;
  {
    // A renderer whose largest texture holds the fonts and not a row more.
    HeadlessUi ui(ImVec2(1180 * kScale, 740 * kScale), kScale, atlasWithoutBand);
    ASSERT_EQ(ImGui::GetIO().Fonts->TexHeight, atlasWithoutBand);
    framesUntilRest(ui, drawExtraScripts);
    EXPECT_EQ(test::drawnStandIns().fallbacks, 0);
    EXPECT_EQ(test::drawnStandIns().placeholders, static_cast<int>(codepointsOf(kExtraScripts).size()));
    blankWidth = width();
  }
  // The width they take with their glyphs, where the band has room for them.
  HeadlessUi roomy(ImVec2(1180 * kScale, 740 * kScale), kScale, kLowTextureLimit);
  framesUntilRest(roomy, drawExtraScripts);
  ASSERT_TRUE(test::findText(kExtraScripts));
  EXPECT_FLOAT_EQ(blankWidth, width());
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
