#pragma once

#include <stb_truetype.h>

#include <vector>

namespace zarn::theme {

/// One glyph's coverage, ready to be placed.
struct GlyphCoverage {
  std::vector<unsigned char> bytes;
  int width = 0;
  int height = 0;
  /// Where the quad goes relative to the pen on the baseline, in pixels.
  float left = 0.0f;
  float top = 0.0f;
  float advance = 0.0f;
};

/// Pixels per font unit of `face` for a font of `fontSize` pixels whose UI face is `primary` (no data for the
/// built-in font). Fallback faces are sized so that their capitals stand as tall as the UI font's, which lines
/// their own scripts up with Latin text as their designers matched them; a face without capitals is sized by its
/// em.
float faceScale(const stbtt_fontinfo& primary, const stbtt_fontinfo& face, float fontSize);

/// Rasterises glyph `glyph` of `face` at `scale`, `oversample` times as fine across, as Dear ImGui does its own.
GlyphCoverage rasteriseGlyph(const stbtt_fontinfo& face, int glyph, float scale, int oversample);

} // namespace zarn::theme
