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
// is found, a placeholder until a frame draws it in that font's size; a full band grows to what one screen's glyphs
// take and is packed again with the glyphs the last frame drew, and the entries of the others become placeholders
// again.
namespace zarn::theme {
namespace {

/// The band's texels when the atlas is built: room for the odd accented name.
constexpr int kBandBytesAtStart = 256 * 1024;
/// The texture side taken as the limit of a renderer that names none. The band grows only as far as the glyphs
/// in use need, which stays far below it.
constexpr int kTextureSideWithoutLimit = 16384;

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

/// A character's glyph rasterised for its font, before it has a place.
struct Rasterised {
  FontCharacter character;
  GlyphCoverage coverage;
};

/// The entry for `drawn`, whose texels are at `rect` (none for a glyph without ink).
ImFontGlyph entryFor(const ThemeState& s, const ImFontAtlas& atlas, const Rasterised& drawn, const TexelRect& rect) {
  const ImFont& font = *s.fonts[static_cast<std::size_t>(drawn.character.font)];
  const GlyphCoverage& coverage = drawn.coverage;
  // Placed as Dear ImGui places merged glyphs: on the font's baseline, which sits its rounded ascent down.
  const float baseline = std::round(font.Ascent);
  const float width = static_cast<float>(coverage.width) / static_cast<float>(s.oversample);
  ImFontGlyph glyph{};
  glyph.Codepoint = drawn.character.codepoint;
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
  return glyph;
}

/// The glyphs of `wanted` that are still placeholders, rasterised; those without ink get their entries at once.
std::vector<Rasterised> rasterise(ThemeState& s, const ImFontAtlas& atlas, const std::vector<FontCharacter>& wanted) {
  std::vector<Rasterised> glyphs;
  for (const FontCharacter character : wanted) {
    if (static_cast<std::size_t>(character.font) >= s.fonts.size()) {
      continue;
    }
    ImFont& font = *s.fonts[static_cast<std::size_t>(character.font)];
    const ImFontGlyph* entry = font.FindGlyphNoFallback(character.codepoint);
    if (!entry || !isPlaceholder(*entry)) {
      continue;
    }
    const stbtt_fontinfo& face = faceOf(s, character.codepoint);
    Rasterised drawn{character, rasteriseGlyph(face, stbtt_FindGlyphIndex(&face, character.codepoint),
                                               faceScale(s.primary, face, font.FontSize), s.oversample)};
    if (drawn.coverage.bytes.empty()) {
      putFontGlyph(font, entryFor(s, atlas, drawn, TexelRect{}));
      continue;
    }
    glyphs.push_back(std::move(drawn));
  }
  return glyphs;
}

/// Whether trying `wanted` again can place more than the last try did: some glyph is new to it, or a glyph the
/// band held then is no longer drawn.
bool worthTrying(const GlyphSources& glyphs) {
  return std::any_of(glyphs.wanted.begin(), glyphs.wanted.end(),
                     [&](FontCharacter c) { return glyphs.unplaced.count(keyOf(c)) == 0; }) ||
         std::any_of(glyphs.heldWhenFull.begin(), glyphs.heldWhenFull.end(),
                     [&](std::uint32_t key) { return glyphs.drawn.count(key) == 0; });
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
  const int side = s.integration && s.integration->maxTextureSize > 0 ? s.integration->maxTextureSize
                                                                      : kTextureSideWithoutLimit;
  const int maxRows = side - top;
  const int rows = std::min(kBandBytesAtStart / atlas.TexWidth, maxRows);
  s.bandEnabled = rows > 0;
  s.glyphs.wanted.clear();
  s.glyphs.drawn.clear();
  s.glyphs.unplaced.clear();
  s.glyphs.heldWhenFull.clear();
  if (s.bandEnabled) {
    resizePixels(atlas, top + rows);
    s.band.reset(atlas.TexPixelsAlpha8, atlas.TexWidth, top, rows, maxRows);
    s.band.takeChangedRows();
  }
  // Placeholders take no texels: without room for a glyph its character is still blank at its width, never "?".
  for (std::size_t font = 0; font < s.fonts.size(); ++font) {
    for (const auto& [codepoint, face] : s.glyphs.faces) {
      putPlaceholder(s, {static_cast<int>(font), codepoint});
    }
  }
}

void addExtraCharacter(ImWchar codepoint) {
  ThemeState& s = state();
  for (std::size_t font = 0; font < s.fonts.size(); ++font) {
    putPlaceholder(s, {static_cast<int>(font), codepoint});
  }
}

void wantGlyphIn(FontCharacter character) {
  ThemeState& s = state();
  if (character.font < 0 || static_cast<std::size_t>(character.font) >= s.fonts.size()) {
    return;
  }
  const ImFont& font = *s.fonts[static_cast<std::size_t>(character.font)];
  const ImFontGlyph* entry = font.FindGlyphNoFallback(character.codepoint);
  if (entry && isPlaceholder(*entry)) {
    s.glyphs.wanted.push_back(character);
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
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  GlyphSources& glyphs = s.glyphs;
  glyphs.drawn.clear();
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList& list = *data->CmdLists[n];
    for (const ImDrawCmd& command : list.CmdBuffer) {
      // Pictures have coordinates of their own texture.
      if (command.UserCallback || command.TextureId != atlas.TexID) {
        continue;
      }
      for (unsigned int i = command.IdxOffset; i < command.IdxOffset + command.ElemCount; ++i) {
        const ImVec2 uv = list.VtxBuffer[static_cast<int>(command.VtxOffset + list.IdxBuffer[static_cast<int>(i)])].uv;
        if (const std::optional<FontCharacter> character = placeholderAt(uv)) {
          glyphs.wanted.push_back(*character);
          continue;
        }
        // A corner of a glyph lands on whole texels; a glyph cut by a clip rectangle has its corners inside it.
        const auto y = static_cast<int>(std::lround(uv.y * static_cast<float>(atlas.TexHeight)));
        if (y < s.band.top()) {
          continue;
        }
        if (const std::optional<GlyphBand::Key> key =
                s.band.keyAt(static_cast<int>(std::lround(uv.x * static_cast<float>(atlas.TexWidth))), y)) {
          glyphs.drawn.insert(*key);
        }
      }
    }
  }
  // The next frame draws them, and must come at once; so it must when glyphs the band had no room for can have it
  // now, or a window at rest would keep them blank.
  if (s.integration && !glyphs.wanted.empty() && worthTrying(glyphs)) {
    s.integration->frameRequested = true;
  }
}

void drawWantedGlyphs() {
  ThemeState& s = state();
  GlyphSources& sources = s.glyphs;
  std::vector<FontCharacter>& wanted = sources.wanted;
  if (!s.bandEnabled || !ImGui::GetCurrentContext() || wanted.empty()) {
    wanted.clear();
    return;
  }
  std::sort(wanted.begin(), wanted.end(), [](FontCharacter a, FontCharacter b) { return keyOf(a) < keyOf(b); });
  wanted.erase(std::unique(wanted.begin(), wanted.end(),
                           [](FontCharacter a, FontCharacter b) { return keyOf(a) == keyOf(b); }),
               wanted.end());
  if (!worthTrying(sources)) {
    wanted.clear();
    return;
  }
  // 1. Each glyph rasterised, then all placed together: the band grows and packs again at most once a frame.
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const std::vector<Rasterised> drawn = rasterise(s, atlas, wanted);
  wanted.clear();
  std::vector<GlyphBand::Glyph> toPlace;
  std::unordered_map<GlyphBand::Key, const Rasterised*> byKey;
  for (const Rasterised& glyph : drawn) {
    const GlyphBand::Key key = keyOf(glyph.character);
    toPlace.push_back({key, glyph.coverage.width, glyph.coverage.height, glyph.coverage.bytes.data()});
    byKey.emplace(key, &glyph);
  }
  const GlyphBand::Filled filled =
      s.band.fill(std::move(toPlace), [&](GlyphBand::Key key) { return sources.drawn.count(key) > 0; });
  // 2. The entries: the new glyphs, those let go, and, after packing again, every other one where it is now.
  if (filled.grew) {
    setAtlasHeight(atlas, s.band.height());
  }
  for (const GlyphBand::Key key : filled.evicted) {
    putPlaceholder(s, characterOf(key));
  }
  if (filled.repacked) {
    pointAtBand(s, atlas);
  }
  for (const GlyphBand::Placed& placed : s.band.placed()) {
    if (const auto found = byKey.find(placed.key); found != byKey.end()) {
      putFontGlyph(*s.fonts[static_cast<std::size_t>(found->second->character.font)],
                   entryFor(s, atlas, *found->second, placed.rect));
    }
  }
  sources.unplaced = std::unordered_set<std::uint32_t>(filled.lost.begin(), filled.lost.end());
  sources.heldWhenFull.clear();
  if (!filled.lost.empty()) {
    for (const GlyphBand::Placed& placed : s.band.placed()) {
      sources.heldWhenFull.push_back(placed.key);
    }
  }
  // 3. The renderer's texture: made again when it grew, else the rows written.
  if (!filled.grew) {
    uploadChangedRows(s);
    return;
  }
  s.band.takeChangedRows();
  if (s.integration && s.integration->growFontTexture) {
    s.integration->growFontTexture(s.band.height(), s.band.texels().data());
  }
}

} // namespace zarn::theme
