#include "ui/host/UiThemeState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// Glyphs beyond the base ranges are drawn here, one character at a time into a band of rows below Dear ImGui's
// own packing, instead of rebuilding the atlas: a rebuild would rasterise every glyph of every size again and copy
// each fallback face once per size.
namespace zarn::theme {
namespace {

/// Characters the band has room for when the atlas is built: a few, for the odd accented name.
constexpr int kCharactersAtStart = 8;
/// Characters a full band makes room for at once: growing replaces the whole texture, which costs the frame
/// tens of milliseconds, so a script's first names bring room for many more of its characters.
constexpr int kCharactersPerGrowth = 128;
/// Shelves hold glyphs of every size side by side, so part of each stays empty.
constexpr float kShelfWaste = 1.5f;
/// Empty texels around each glyph, so that filtering never reaches a neighbour.
constexpr int kGlyphPadding = 1;

/// One glyph's coverage, ready to be placed.
struct Coverage {
  std::vector<unsigned char> bytes;
  int width = 0;
  int height = 0;
  /// Where the quad goes relative to the pen on the baseline, in pixels.
  float left = 0.0f;
  float top = 0.0f;
  float advance = 0.0f;
};

/// Height of the capital H in font units; 0 when the face has none.
int capitalHeight(const stbtt_fontinfo& face) {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  return stbtt_GetCodepointBox(&face, 'H', &x0, &y0, &x1, &y1) ? y1 : 0;
}

/// Pixels per font unit of `face` for a font of `font`'s size. Fallback faces are sized so that their capitals
/// stand as tall as the UI font's, which lines their own scripts up with Latin text as their designers matched
/// them; a face without capitals is sized by its em.
float faceScale(const ThemeState& s, const stbtt_fontinfo& face, const ImFont& font) {
  if (&face == &s.primary) {
    return stbtt_ScaleForPixelHeight(&face, font.FontSize);
  }
  if (!s.primary.data) {
    return stbtt_ScaleForMappingEmToPixels(&face, font.FontSize);
  }
  const float primaryScale = stbtt_ScaleForPixelHeight(&s.primary, font.FontSize);
  const int faceCapital = capitalHeight(face);
  const int primaryCapital = capitalHeight(s.primary);
  if (faceCapital > 0 && primaryCapital > 0) {
    return primaryScale * static_cast<float>(primaryCapital) / static_cast<float>(faceCapital);
  }
  return stbtt_ScaleForMappingEmToPixels(&face, primaryScale / stbtt_ScaleForMappingEmToPixels(&s.primary, 1.0f));
}

Coverage rasterise(const stbtt_fontinfo& face, int glyph, float scale, int oversample) {
  Coverage coverage;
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
  coverage.left = static_cast<float>(x0) / static_cast<float>(oversample) + shiftX;
  coverage.top = static_cast<float>(y0);
  return coverage;
}

/// Makes the atlas `height` texels tall: every texture coordinate is a fraction of the height, so each is
/// rescaled.
void setAtlasHeight(ImFontAtlas& atlas, int height) {
  const float ratio = static_cast<float>(atlas.TexHeight) / static_cast<float>(height);
  for (ImFont* font : atlas.Fonts) {
    for (ImFontGlyph& glyph : font->Glyphs) {
      glyph.V0 *= ratio;
      glyph.V1 *= ratio;
    }
  }
  atlas.TexUvWhitePixel.y *= ratio;
  for (ImVec4& line : atlas.TexUvLines) {
    line.y *= ratio;
    line.w *= ratio;
  }
  atlas.TexHeight = height;
  atlas.TexUvScale.y = 1.0f / static_cast<float>(height);
}

/// Makes the atlas that is still being built (its pixels not yet with the renderer) `height` texels tall.
void resizePixels(ImFontAtlas& atlas, int height) {
  const auto oldBytes = static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight);
  const auto newBytes = static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(height);
  auto* pixels = static_cast<unsigned char*>(IM_ALLOC(newBytes));
  std::memcpy(pixels, atlas.TexPixelsAlpha8, oldBytes);
  std::memset(pixels + oldBytes, 0, newBytes - oldBytes);
  IM_FREE(atlas.TexPixelsAlpha8);
  atlas.TexPixelsAlpha8 = pixels;
  setAtlasHeight(atlas, height);
}

/// Rows of the band that `characters` more characters take in every size, about.
int rowsFor(const ThemeState& s, const ImFontAtlas& atlas, int characters) {
  float texels = 0.0f;
  for (const ImFont* font : s.fonts) {
    const float side = std::ceil(font->FontSize) + kGlyphPadding;
    texels += side * (side * static_cast<float>(s.oversample));
  }
  return static_cast<int>(std::ceil(kShelfWaste * texels * static_cast<float>(characters) /
                                    static_cast<float>(atlas.TexWidth)));
}

/// Grows the band so that `rows` more rows fit below its last shelf, with room for many characters after them;
/// false when the renderer's largest texture would not hold it.
bool growBand(ThemeState& s, ImFontAtlas& atlas, int rows) {
  const int bandRows = atlas.TexHeight - s.band.top;
  const int needed = s.band.top + s.band.shelfY + rows;
  int height = std::max(s.band.top + bandRows * 2, needed + rowsFor(s, atlas, kCharactersPerGrowth));
  // Near the renderer's limit the band takes what is left.
  const int limit = s.integration ? s.integration->maxTextureSize : 0;
  if (limit > 0) {
    height = std::min(height, limit);
  }
  if (height < needed) {
    return false;
  }
  if (atlas.TexPixelsAlpha8) {
    resizePixels(atlas, height);
    return true;
  }
  if (s.integration && s.integration->growFontTexture) {
    s.integration->growFontTexture(height);
  }
  setAtlasHeight(atlas, height);
  return true;
}

/// A free spot of `width` x `height` texels in the band, growing it when needed; none when it cannot grow.
std::optional<ImVec2> placeInBand(ThemeState& s, ImFontAtlas& atlas, int width, int height) {
  GlyphBand& band = s.band;
  if (width > atlas.TexWidth) {
    return std::nullopt;
  }
  if (band.shelfX + width > atlas.TexWidth) {
    band.shelfY += band.shelfHeight;
    band.shelfX = 0;
    band.shelfHeight = 0;
  }
  if (band.top + band.shelfY + height > atlas.TexHeight && !growBand(s, atlas, height)) {
    return std::nullopt;
  }
  const ImVec2 spot(static_cast<float>(band.shelfX), static_cast<float>(band.top + band.shelfY));
  band.shelfX += width;
  band.shelfHeight = std::max(band.shelfHeight, height);
  return spot;
}

void writeTexels(ThemeState& s, ImFontAtlas& atlas, int x, int y, const Coverage& coverage) {
  if (atlas.TexPixelsAlpha8) {
    for (int row = 0; row < coverage.height; ++row) {
      std::memcpy(atlas.TexPixelsAlpha8 + static_cast<std::size_t>(y + row) * atlas.TexWidth + x,
                  coverage.bytes.data() + static_cast<std::size_t>(row) * coverage.width, coverage.width);
    }
  } else if (s.integration && s.integration->writeFontTexture) {
    s.integration->writeFontTexture(x, y, coverage.width, coverage.height, coverage.bytes.data());
  }
}

/// Adds `extra`'s glyph to `font`; false when the atlas has no room left for it.
bool addGlyph(ThemeState& s, ImFontAtlas& atlas, ImFont& font, const ExtraGlyph& extra) {
  const stbtt_fontinfo& face =
      extra.face == kPrimaryFace ? s.primary : s.glyphs.fallbacks[static_cast<std::size_t>(extra.face)].info;
  const float scale = faceScale(s, face, font);
  const Coverage coverage = rasterise(face, stbtt_FindGlyphIndex(&face, extra.codepoint), scale, s.oversample);
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 0.0f;
  float v1 = 0.0f;
  if (!coverage.bytes.empty()) {
    const std::optional<ImVec2> spot =
        placeInBand(s, atlas, coverage.width + kGlyphPadding, coverage.height + kGlyphPadding);
    if (!spot) {
      return false;
    }
    const int x = static_cast<int>(spot->x);
    const int y = static_cast<int>(spot->y);
    writeTexels(s, atlas, x, y, coverage);
    u0 = static_cast<float>(x) * atlas.TexUvScale.x;
    v0 = static_cast<float>(y) * atlas.TexUvScale.y;
    u1 = static_cast<float>(x + coverage.width) * atlas.TexUvScale.x;
    v1 = static_cast<float>(y + coverage.height) * atlas.TexUvScale.y;
  }
  // Placed as Dear ImGui places merged glyphs: on the font's baseline, which sits its rounded ascent down.
  const float baseline = std::round(font.Ascent);
  const float width = static_cast<float>(coverage.width) / static_cast<float>(s.oversample);
  font.AddGlyph(nullptr, extra.codepoint, coverage.left, baseline + coverage.top, coverage.left + width,
                baseline + coverage.top + static_cast<float>(coverage.height), u0, v0, u1, v1, coverage.advance);
  return true;
}

} // namespace

void addGlyphBand() {
  ThemeState& s = state();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  s.band = GlyphBand{};
  s.band.top = atlas.TexHeight;
  s.band.enabled = true;
  s.glyphs.drawn = 0;
  const int characters = static_cast<int>(s.glyphs.extras.size()) + kCharactersAtStart;
  const int height = atlas.TexHeight + rowsFor(s, atlas, characters);
  const int limit = s.integration ? s.integration->maxTextureSize : 0;
  if (limit <= 0 || height <= limit) {
    resizePixels(atlas, height);
  }
}

void drawExtraGlyphs() {
  ThemeState& s = state();
  GlyphSources& glyphs = s.glyphs;
  if (!s.band.enabled || glyphs.drawn == glyphs.extras.size() || !ImGui::GetCurrentContext()) {
    return;
  }
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (ImFont* font : s.fonts) {
    // The lookup tables end with a tab glyph of their own making; it is made again after the new glyphs.
    if (!font->Glyphs.empty() && font->Glyphs.back().Codepoint == '\t') {
      font->Glyphs.pop_back();
    }
  }
  // Once the renderer's largest texture is full, the characters still to come stay missing.
  for (; s.band.enabled && glyphs.drawn < glyphs.extras.size(); ++glyphs.drawn) {
    const ExtraGlyph& extra = glyphs.extras[glyphs.drawn];
    for (ImFont* font : s.fonts) {
      s.band.enabled = s.band.enabled && addGlyph(s, atlas, *font, extra);
    }
  }
  for (ImFont* font : s.fonts) {
    font->BuildLookupTable();
  }
}

} // namespace zarn::theme
