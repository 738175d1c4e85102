/*
 * Sizes font faces and rasterises single glyphs into coverage bytes with stb_truetype. `faceScale`
 * matches each fallback face to the primary face: by the height of the capital H when both faces
 * have one, otherwise by em size. `rasteriseGlyph` takes such a scale, oversamples across the
 * glyph and returns its bytes together with the quad's offsets and the advance.
 */
#include "ui/host/GlyphRaster.h"

namespace zarn::theme {
namespace {

/// Height of the capital H in font units; 0 when the face has none.
int capitalHeight(const stbtt_fontinfo& face) {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  // y1 is the top of the H's box above the baseline, in font units; the call returns 0 when the
  // face has no H.
  return stbtt_GetCodepointBox(&face, 'H', &x0, &y0, &x1, &y1) ? y1 : 0;
}

} // namespace

float faceScale(const stbtt_fontinfo& primary, const stbtt_fontinfo& face, float fontSize) {
  if (&face == &primary) {
    return stbtt_ScaleForPixelHeight(&face, fontSize);
  }
  if (!primary.data) {
    return stbtt_ScaleForMappingEmToPixels(&face, fontSize);
  }
  const float primaryScale = stbtt_ScaleForPixelHeight(&primary, fontSize);
  const int faceCapital = capitalHeight(face);
  const int primaryCapital = capitalHeight(primary);
  if (faceCapital > 0 && primaryCapital > 0) {
    // Example: a primary scale of 0.02, a primary H 700 units tall and a face H 1400 units tall
    // give 0.02 * 700 / 1400 = 0.01, so both capitals stand 14 pixels tall.
    return primaryScale * static_cast<float>(primaryCapital) / static_cast<float>(faceCapital);
  }
  // The primary's pixel-height scale over its per-em scale is its em size in pixels, and the face
  // is mapped to that em size.
  return stbtt_ScaleForMappingEmToPixels(&face, primaryScale / stbtt_ScaleForMappingEmToPixels(&primary, 1.0f));
}

GlyphCoverage rasteriseGlyph(const stbtt_fontinfo& face, int glyph, float scale, int oversample) {
  GlyphCoverage coverage;
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(&face, glyph, &advance, &bearing);
  coverage.advance = static_cast<float>(advance) * scale;
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  const auto overScale = scale * static_cast<float>(oversample);
  stbtt_GetGlyphBitmapBoxSubpixel(&face, glyph, overScale, scale, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
  // A glyph with an empty box returns no bytes and keeps only its advance.
  if (x1 <= x0 || y1 <= y0) {
    return coverage;
  }
  // Oversampled glyphs are filtered over a few extra texels to the right, as Dear ImGui does for its own.
  coverage.width = x1 - x0 + oversample - 1;
  coverage.height = y1 - y0;
  coverage.bytes.assign(static_cast<std::size_t>(coverage.width * coverage.height), 0);
  float shiftX = 0.0f;
  float shiftY = 0.0f;
  stbtt_MakeGlyphBitmapSubpixelPrefilter(&face, coverage.bytes.data(), coverage.width, coverage.height,
                                         coverage.width, overScale, scale, 0.0f, 0.0f, oversample, 1, &shiftX,
                                         &shiftY, glyph);
  // x0 counts oversampled pixels, so it is divided back to pixels, and the prefilter's shift is
  // added.
  coverage.left = static_cast<float>(x0) / static_cast<float>(oversample) + shiftX;
  coverage.top = static_cast<float>(y0);
  return coverage;
}

} // namespace zarn::theme
