#include "ui/host/UiTheme.h"

#include "ui/host/ReadableUtf8.h"
#include "ui/host/UiThemeState.h"

#include <stb_truetype.h>

#include <algorithm>
#include <optional>

namespace zarn {
namespace {

/// Built into every size from the start: the Latin of most European names and the punctuation that typed text
/// brings along. Every other script comes in on demand.
constexpr ImWchar kBaseGlyphRanges[] = {
    0x0020, 0x00FF, // Basic Latin, Latin-1 Supplement
    0x0100, 0x017F, // Latin Extended-A
    0x2013, 0x2014, // en and em dash
    0x2018, 0x201E, // quotation marks
    0x2022, 0x2022, // bullet
    0x2026, 0x2026, // ellipsis
    0x20AC, 0x20AC, // euro sign
    0,
};

bool onlyAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool faceHasGlyph(const stbtt_fontinfo& face, ImWchar codepoint) {
  return face.data != nullptr && stbtt_FindGlyphIndex(&face, codepoint) != 0;
}

/// The fallback face that already draws `codepoint`, or a system font found for it and opened; none when no
/// installed font has the glyph.
std::optional<int> fallbackFor(theme::GlyphSources& glyphs, ImWchar codepoint) {
  for (std::size_t i = 0; i < glyphs.fallbacks.size(); ++i) {
    if (faceHasGlyph(glyphs.fallbacks[i].info, codepoint)) {
      return static_cast<int>(i);
    }
  }
  const std::optional<SystemFontFace> found = findSystemFontFor(codepoint);
  if (!found) {
    return std::nullopt;
  }
  theme::FallbackFace face;
  face.file = MappedFontFile::open(found->path);
  const int offset = face.file.empty() ? -1 : stbtt_GetFontOffsetForIndex(face.file.data(), found->index);
  // Fontconfig also knows formats that the rasteriser cannot read; those glyphs stay missing.
  if (offset < 0 || !stbtt_InitFont(&face.info, face.file.data(), offset) || !faceHasGlyph(face.info, codepoint)) {
    return std::nullopt;
  }
  glyphs.fallbacks.push_back(std::move(face));
  return static_cast<int>(glyphs.fallbacks.size() - 1);
}

} // namespace

namespace theme {

void resetGlyphs() {
  ThemeState& s = state();
  s.glyphs = GlyphSources{};
  s.baseRanges.clear();
  for (const ImWchar* range = kBaseGlyphRanges; range[0] != 0; range += 2) {
    for (unsigned int c = range[0]; c <= range[1]; ++c) {
      s.glyphs.known.set(c);
    }
  }
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(kBaseGlyphRanges);
  builder.BuildRanges(&s.baseRanges);
}

void requestCharacter(char32_t character) {
  ThemeState& s = state();
  GlyphSources& glyphs = s.glyphs;
  if (character == 0 || character >= glyphs.known.size() || glyphs.known.test(character)) {
    return;
  }
  // Looked for once: a character that no installed font draws is not looked for again. One that is found is drawn
  // blank at its width in this frame already, rather than as the fallback glyph.
  const auto codepoint = static_cast<ImWchar>(character);
  glyphs.known.set(codepoint);
  const std::optional<int> face = faceHasGlyph(s.primary, codepoint) ? kPrimaryFace : fallbackFor(glyphs, codepoint);
  if (face) {
    glyphs.faces.emplace(codepoint, *face);
    addExtraCharacter(codepoint);
  }
}

} // namespace theme

void uiThemeRequestGlyphs(std::string_view text, const ImFont* drawnIn) {
  if (onlyAscii(text)) {
    return;
  }
  const int font = theme::fontIndex(drawnIn);
  for (std::size_t at = 0; at < text.size();) {
    const char32_t character = decodeCharacter(text, at);
    theme::requestCharacter(character);
    if (font != theme::kNoFont && character <= IM_UNICODE_CODEPOINT_MAX) {
      theme::wantGlyphIn({font, static_cast<ImWchar>(character)});
    }
  }
}

} // namespace zarn
