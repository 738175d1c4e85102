#include "ui/host/UiThemeState.h"

#include "ui/host/FontGlyphEntry.h"
#include "ui/host/GlyphRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// Glyphs beyond the base ranges are drawn here, one character and one size at a time, into a band of rows below
// Dear ImGui's own packing, instead of rebuilding the atlas: a rebuild would rasterise every glyph of every size
// again and copy each fallback face once per size. Each character has an entry in every font from the moment it
// is found, a placeholder until a frame draws it in that font's size; a full band is packed again with the glyphs
// still in use, and the entries of the others become placeholders again.
namespace zarn::theme {
namespace {

/// The band's texels when the atlas is built: room for the odd accented name.
constexpr int kBandBytesAtStart = 256 * 1024;
/// The band's largest size. Past it, glyphs no longer in use make room; one screen's text takes a fraction of it
/// even at twice the scale, and each growth uploads the whole texture, so it stays small.
constexpr int kBandBytesAtMost = 2 * 1024 * 1024;
/// A band fuller than this grows in the next frame that brings no new glyph, ahead of need.
constexpr float kGrowAheadWhenFilled = 0.75f;

std::uint32_t keyOf(FontCharacter character) {
  return (static_cast<std::uint32_t>(character.font) << 16) | character.codepoint;
}

FontCharacter characterOf(std::uint32_t key) {
  return {static_cast<int>(key >> 16), static_cast<ImWchar>(key & 0xFFFF)};
}

const stbtt_fontinfo& faceOf(const ThemeState& s, ImWchar codepoint) {
  const int face = s.glyphs.faces.at(codepoint);
  return face == kPrimaryFace ? s.primary : s.glyphs.fallbacks[static_cast<std::size_t>(face)].info;
}

void putPlaceholder(ThemeState& s, FontCharacter character) {
  ImFont& font = *s.fonts[static_cast<std::size_t>(character.font)];
  const stbtt_fontinfo& face = faceOf(s, character.codepoint);
  int advance = 0;
  int bearing = 0;
  stbtt_GetGlyphHMetrics(&face, stbtt_FindGlyphIndex(&face, character.codepoint), &advance, &bearing);
  const float scale = faceScale(s.primary, face, font.FontSize);
  putFontGlyph(font, placeholderGlyph(character, static_cast<float>(advance) * scale));
}

/// Makes the atlas `height` texels tall: every texture coordinate is a fraction of the height, so each is
/// rescaled (but the placeholders', which are no coordinates).
void setAtlasHeight(ImFontAtlas& atlas, int height) {
  const float ratio = static_cast<float>(atlas.TexHeight) / static_cast<float>(height);
  for (ImFont* font : atlas.Fonts) {
    for (ImFontGlyph& glyph : font->Glyphs) {
      if (!isPlaceholder(glyph)) {
        glyph.V0 *= ratio;
        glyph.V1 *= ratio;
      }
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
  std::memcpy(pixels, atlas.TexPixelsAlpha8, std::min(oldBytes, newBytes));
  if (newBytes > oldBytes) {
    std::memset(pixels + oldBytes, 0, newBytes - oldBytes);
  }
  IM_FREE(atlas.TexPixelsAlpha8);
  atlas.TexPixelsAlpha8 = pixels;
  setAtlasHeight(atlas, height);
}

/// Grows the band to `rows` and the renderer's texture with it, made again from the texels kept here; false when
/// the band is at its largest.
bool growBand(ThemeState& s, ImFontAtlas& atlas, int rows) {
  if (!s.band.grow(rows)) {
    return false;
  }
  setAtlasHeight(atlas, s.band.height());
  s.band.takeChangedRows();
  if (s.integration && s.integration->growFontTexture) {
    s.integration->growFontTexture(s.band.height(), s.band.texels().data());
  }
  return true;
}

/// Points the entry of each glyph the band holds at its texels.
void pointAtBand(ThemeState& s, const ImFontAtlas& atlas) {
  for (const GlyphBand::Placed& placed : s.band.placed()) {
    const FontCharacter character = characterOf(placed.key);
    ImFont& font = *s.fonts[static_cast<std::size_t>(character.font)];
    ImFontGlyph& glyph = font.Glyphs[font.IndexLookup[character.codepoint]];
    glyph.U0 = static_cast<float>(placed.rect.x) * atlas.TexUvScale.x;
    glyph.V0 = static_cast<float>(placed.rect.y) * atlas.TexUvScale.y;
    glyph.U1 = static_cast<float>(placed.rect.x + placed.rect.width) * atlas.TexUvScale.x;
    glyph.V1 = static_cast<float>(placed.rect.y + placed.rect.height) * atlas.TexUvScale.y;
  }
}

/// Lets go of the glyphs no text of the last frame asked for or drew, packing the others again.
void makeRoom(ThemeState& s, const ImFontAtlas& atlas) {
  const std::uint32_t frame = s.glyphs.frame;
  const std::vector<GlyphBand::Key> evicted =
      s.band.evict([&](GlyphBand::Key key) { return s.glyphs.lastUsed[characterOf(key).codepoint] >= frame; });
  for (GlyphBand::Key key : evicted) {
    putPlaceholder(s, characterOf(key));
  }
  pointAtBand(s, atlas);
}

/// A spot for `coverage` in the band: free room, else room grown, else room made; none when even the glyphs in
/// use fill the largest band, and the character then waits for a later frame that draws it.
std::optional<TexelRect> placeInBand(ThemeState& s, ImFontAtlas& atlas, FontCharacter character,
                                     const GlyphCoverage& coverage) {
  const GlyphBand::Key key = keyOf(character);
  const auto place = [&] { return s.band.place(key, coverage.width, coverage.height, coverage.bytes.data()); };
  if (std::optional<TexelRect> spot = place()) {
    return spot;
  }
  if (growBand(s, atlas, s.band.rows() * 2)) {
    if (std::optional<TexelRect> spot = place()) {
      return spot;
    }
  }
  makeRoom(s, atlas);
  return place();
}

/// Draws `character` into the band and points its entry there; it stays a placeholder when there is no room.
void drawGlyph(ThemeState& s, ImFontAtlas& atlas, FontCharacter character) {
  ImFont& font = *s.fonts[static_cast<std::size_t>(character.font)];
  const ImFontGlyph* entry = font.FindGlyphNoFallback(character.codepoint);
  if (!entry || !isPlaceholder(*entry)) {
    return;
  }
  const stbtt_fontinfo& face = faceOf(s, character.codepoint);
  const GlyphCoverage coverage = rasteriseGlyph(face, stbtt_FindGlyphIndex(&face, character.codepoint),
                                                faceScale(s.primary, face, font.FontSize), s.oversample);
  TexelRect rect;
  if (!coverage.bytes.empty()) {
    const std::optional<TexelRect> spot = placeInBand(s, atlas, character, coverage);
    if (!spot) {
      return;
    }
    rect = *spot;
  }
  // Placed as Dear ImGui places merged glyphs: on the font's baseline, which sits its rounded ascent down.
  const float baseline = std::round(font.Ascent);
  const float width = static_cast<float>(coverage.width) / static_cast<float>(s.oversample);
  ImFontGlyph glyph{};
  glyph.Codepoint = character.codepoint;
  glyph.Visible = coverage.bytes.empty() ? 0 : 1;
  glyph.AdvanceX = coverage.advance;
  glyph.X0 = coverage.left;
  glyph.Y0 = baseline + coverage.top;
  glyph.X1 = coverage.left + width;
  glyph.Y1 = baseline + coverage.top + static_cast<float>(coverage.height);
  glyph.U0 = static_cast<float>(rect.x) * atlas.TexUvScale.x;
  glyph.V0 = static_cast<float>(rect.y) * atlas.TexUvScale.y;
  glyph.U1 = static_cast<float>(rect.x + rect.width) * atlas.TexUvScale.x;
  glyph.V1 = static_cast<float>(rect.y + rect.height) * atlas.TexUvScale.y;
  putFontGlyph(font, glyph);
}

void uploadChangedRows(ThemeState& s) {
  const auto [first, end] = s.band.takeChangedRows();
  if (first == end || !s.integration || !s.integration->writeFontTexture) {
    return;
  }
  s.integration->writeFontTexture(0, first, s.band.width(), end - first,
                                  s.band.texels().data() + static_cast<std::size_t>(first) * s.band.width());
}

} // namespace

void addGlyphBand() {
  ThemeState& s = state();
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int top = atlas.TexHeight;
  const int limit = s.integration && s.integration->maxTextureSize > 0 ? s.integration->maxTextureSize - top
                                                                       : kBandBytesAtMost / atlas.TexWidth;
  const int maxRows = std::min(kBandBytesAtMost / atlas.TexWidth, limit);
  const int rows = std::min(kBandBytesAtStart / atlas.TexWidth, maxRows);
  s.bandEnabled = rows > 0;
  s.glyphs.wanted.clear();
  s.glyphs.fallbackDrawn.clear();
  if (!s.bandEnabled) {
    return;
  }
  resizePixels(atlas, top + rows);
  s.band.reset(atlas.TexPixelsAlpha8, atlas.TexWidth, top, rows, maxRows);
  s.band.takeChangedRows();
  for (std::size_t font = 0; font < s.fonts.size(); ++font) {
    for (const auto& [codepoint, face] : s.glyphs.faces) {
      putPlaceholder(s, {static_cast<int>(font), codepoint});
    }
  }
}

void addExtraCharacter(FontCharacter asked) {
  ThemeState& s = state();
  if (!s.bandEnabled) {
    return;
  }
  for (std::size_t font = 0; font < s.fonts.size(); ++font) {
    const FontCharacter character{static_cast<int>(font), asked.codepoint};
    putPlaceholder(s, character);
    const bool fallbackDrawn = font < s.glyphs.fallbackDrawn.size() && s.glyphs.fallbackDrawn[font];
    if (fallbackDrawn || character.font == asked.font) {
      s.glyphs.wanted.push_back(character);
    }
  }
}

void wantGlyphIn(FontCharacter character) {
  ThemeState& s = state();
  if (character.font < 0 || static_cast<std::size_t>(character.font) >= s.fonts.size()) {
    return;
  }
  const ImFont& font = *s.fonts[static_cast<std::size_t>(character.font)];
  const ImFontGlyph* entry = font.FindGlyphNoFallback(character.codepoint);
  if (!entry || !isPlaceholder(*entry)) {
    return;
  }
  s.glyphs.wanted.push_back(character);
  if (s.integration) {
    s.integration->frameRequested = true;
  }
}

int fontIndex(const ImFont* font) {
  const ThemeState& s = state();
  const auto found = std::find(s.fonts.begin(), s.fonts.end(), font);
  return found == s.fonts.end() ? kNoFont : static_cast<int>(found - s.fonts.begin());
}

void noteDrawnGlyphs() {
  ThemeState& s = state();
  const ImDrawData* data = ImGui::GetDrawData();
  if (!s.bandEnabled || !data) {
    return;
  }
  std::vector<ImVec2> fallbacks;
  for (const ImFont* font : s.fonts) {
    fallbacks.emplace_back(font->FallbackGlyph ? ImVec2(font->FallbackGlyph->U0, font->FallbackGlyph->V0)
                                               : ImVec2(-1.0f, -1.0f));
  }
  s.glyphs.fallbackDrawn.resize(s.fonts.size(), false);
  const std::size_t wantedBefore = s.glyphs.wanted.size();
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImVector<ImDrawVert>& vertices = data->CmdLists[n]->VtxBuffer;
    for (const ImDrawVert& vertex : vertices) {
      const ImVec2 uv = vertex.uv;
      if (const std::optional<FontCharacter> character = placeholderAt(uv)) {
        s.glyphs.wanted.push_back(*character);
        s.glyphs.lastUsed[character->codepoint] = s.glyphs.frame;
        continue;
      }
      // A glyph's quad starts at its top left corner, where the fallback glyph's first coordinates are.
      for (std::size_t font = 0; font < fallbacks.size(); ++font) {
        if (uv.x == fallbacks[font].x && uv.y == fallbacks[font].y) {
          s.glyphs.fallbackDrawn[font] = true;
        }
      }
    }
  }
  // The next frame draws them, and must come at once.
  if (s.glyphs.wanted.size() > wantedBefore && s.integration) {
    s.integration->frameRequested = true;
  }
}

void drawWantedGlyphs() {
  ThemeState& s = state();
  std::vector<FontCharacter>& wanted = s.glyphs.wanted;
  if (!s.bandEnabled || !ImGui::GetCurrentContext()) {
    wanted.clear();
    return;
  }
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  if (wanted.empty()) {
    // A frame without new glyphs pays for the room that later ones will need.
    if (s.band.filled() > kGrowAheadWhenFilled) {
      growBand(s, atlas, s.band.rows() * 2);
    }
    return;
  }
  std::sort(wanted.begin(), wanted.end(), [](FontCharacter a, FontCharacter b) { return keyOf(a) < keyOf(b); });
  wanted.erase(std::unique(wanted.begin(), wanted.end(),
                           [](FontCharacter a, FontCharacter b) { return keyOf(a) == keyOf(b); }),
               wanted.end());
  for (const FontCharacter character : wanted) {
    if (static_cast<std::size_t>(character.font) < s.fonts.size()) {
      drawGlyph(s, atlas, character);
    }
  }
  wanted.clear();
  uploadChangedRows(s);
}

} // namespace zarn::theme
