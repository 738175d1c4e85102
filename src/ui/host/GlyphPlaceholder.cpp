#include "ui/host/GlyphPlaceholder.h"

namespace zarn::theme {

ImFontGlyph placeholderGlyph(FontCharacter character, float advance) {
  ImFontGlyph glyph{};
  glyph.Codepoint = character.codepoint;
  glyph.Visible = 1;
  glyph.AdvanceX = advance;
  // No width and a pixel of height: nothing is rasterised, and Dear ImGui's clipping never divides by zero.
  glyph.X0 = glyph.X1 = 0.0f;
  glyph.Y0 = 0.0f;
  glyph.Y1 = 1.0f;
  // Small whole numbers, which floats hold exactly.
  glyph.U0 = glyph.U1 = -1.0f - static_cast<float>(character.font);
  glyph.V0 = glyph.V1 = -1.0f - static_cast<float>(character.codepoint);
  return glyph;
}

bool isPlaceholder(const ImFontGlyph& glyph) { return glyph.U0 < 0.0f; }

std::optional<FontCharacter> placeholderAt(ImVec2 uv) {
  if (uv.x >= 0.0f || uv.y >= 0.0f) {
    return std::nullopt;
  }
  return FontCharacter{static_cast<int>(-1.0f - uv.x), static_cast<ImWchar>(-1.0f - uv.y)};
}

} // namespace zarn::theme
