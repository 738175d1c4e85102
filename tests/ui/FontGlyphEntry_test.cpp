/*
 * Checks that glyph entries added through theme::putFontGlyph are found, measured and replaced as
 * if they were part of the font, and that characters without an entry still fall back. Each test
 * starts from a freshly built default atlas. Glyphs are put with advances that the tests can
 * predict, and the results are read back through FindGlyph, FindGlyphNoFallback and text
 * measurement.
 */
#include "ui/host/FontGlyphEntry.h"

#include <gtest/gtest.h>

#include <imgui.h>

namespace zarn {
namespace {

// A visible glyph with a non-zero extent and the given advance; everything else is left zero.
ImFontGlyph glyphFor(ImWchar codepoint, float advance) {
  ImFontGlyph glyph{};
  glyph.Codepoint = codepoint;
  glyph.Visible = 1;
  glyph.AdvanceX = advance;
  glyph.X1 = glyph.Y1 = 5.0f;
  return glyph;
}

// A wrap width of 0 turns wrapping off, so this is the width of one unwrapped line.
float widthOf(const ImFont& font, const char* text) {
  return font.CalcTextSizeA(font.FontSize, FLT_MAX, 0.0f, text).x;
}

class FontGlyphEntryTest : public ::testing::Test {
protected:
  void SetUp() override {
    font = atlas.AddFontDefault();
    // The font needs a built atlas to have its glyphs and its fallback glyph.
    ASSERT_TRUE(atlas.Build());
  }

  ImFontAtlas atlas;
  ImFont* font = nullptr;
};

TEST_F(FontGlyphEntryTest, NewCharactersAreFoundAndMeasuredAndTheRestStillFallBack) {
  // Both are read before any glyph is put, because a growing glyph array can leave FallbackGlyph
  // pointing at old memory.
  const float fallbackAdvance = font->FallbackAdvanceX;
  const ImWchar fallbackChar = font->FallbackGlyph->Codepoint;
  // Enough entries that the glyph array moves in memory more than once.
  for (ImWchar c = 0x4E00; c < 0x4E00 + 500; ++c) {
    theme::putFontGlyph(*font, glyphFor(c, 7.0f + static_cast<float>(c % 3)));
  }
  const ImFontGlyph* first = font->FindGlyphNoFallback(0x4E00);
  ASSERT_NE(first, nullptr);
  // 0x4E00 is 19968, which divides by 3, so the expected advance is 7.
  EXPECT_FLOAT_EQ(first->AdvanceX, 7.0f + static_cast<float>(0x4E00 % 3));
  EXPECT_FLOAT_EQ(widthOf(*font, "\xE4\xB8\x80\xE4\xB8\x81"), first->AdvanceX + font->FindGlyph(0x4E01)->AdvanceX);
  ASSERT_NE(font->FallbackGlyph, nullptr);
  EXPECT_EQ(font->FallbackGlyph, font->FindGlyphNoFallback(fallbackChar)) << "the fallback follows its entry";
  // A character below the new ones without an entry of its own: drawn and measured as the fallback.
  EXPECT_EQ(font->FindGlyphNoFallback(0x3042), nullptr);
  EXPECT_EQ(font->FindGlyph(0x3042), font->FallbackGlyph);
  EXPECT_FLOAT_EQ(widthOf(*font, "\xE3\x81\x82"), fallbackAdvance);
}

TEST_F(FontGlyphEntryTest, PuttingACharacterAgainReplacesItsEntry) {
  theme::putFontGlyph(*font, glyphFor(0x4E00, 7.0f));
  const int entries = font->Glyphs.Size;
  // Putting the same code point again must overwrite its entry, both in the glyph array and in the
  // lookup used for measuring.
  theme::putFontGlyph(*font, glyphFor(0x4E00, 11.0f));
  EXPECT_EQ(font->Glyphs.Size, entries);
  EXPECT_FLOAT_EQ(font->FindGlyphNoFallback(0x4E00)->AdvanceX, 11.0f);
  EXPECT_FLOAT_EQ(widthOf(*font, "\xE4\xB8\x80"), 11.0f);
}

} // namespace
} // namespace zarn
