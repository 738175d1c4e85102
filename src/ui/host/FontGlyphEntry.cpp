#include "ui/host/FontGlyphEntry.h"

namespace zarn::theme {

void putFontGlyph(ImFont& font, const ImFontGlyph& glyph) {
  const int codepoint = static_cast<int>(glyph.Codepoint);
  if (codepoint < font.IndexLookup.Size && font.IndexLookup[codepoint] != static_cast<ImWchar>(-1)) {
    font.Glyphs[font.IndexLookup[codepoint]] = glyph;
    font.IndexAdvanceX[codepoint] = glyph.AdvanceX;
    return;
  }
  if (codepoint >= font.IndexLookup.Size) {
    const int oldSize = font.IndexAdvanceX.Size;
    font.GrowIndex(codepoint + 1);
    // Characters without a glyph measure as the fallback glyph, which draws them.
    for (int c = oldSize; c < font.IndexAdvanceX.Size; ++c) {
      font.IndexAdvanceX[c] = font.FallbackAdvanceX;
    }
  }
  font.Glyphs.push_back(glyph);
  font.IndexLookup[codepoint] = static_cast<ImWchar>(font.Glyphs.Size - 1);
  font.IndexAdvanceX[codepoint] = glyph.AdvanceX;
  // The entries may have moved.
  font.FallbackGlyph = font.FindGlyphNoFallback(font.FallbackChar);
}

} // namespace zarn::theme
