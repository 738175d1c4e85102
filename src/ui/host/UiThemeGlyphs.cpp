#include "ui/host/UiTheme.h"

#include "ui/host/UiThemeState.h"

#include <stb_truetype.h>

#include <algorithm>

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

/// True when the face at `offset` of `bytes` has a glyph for `codepoint`.
bool faceHasGlyph(const unsigned char* bytes, int offset, ImWchar codepoint) {
  stbtt_fontinfo info;
  return stbtt_InitFont(&info, bytes, offset) && stbtt_FindGlyphIndex(&info, codepoint) != 0;
}

/// The fallback face that already draws `codepoint`, or a system font found for it and opened; null when no
/// installed font has the glyph.
theme::FallbackFace* fallbackFor(theme::GlyphSources& glyphs, ImWchar codepoint) {
  for (theme::FallbackFace& face : glyphs.fallbacks) {
    if (faceHasGlyph(face.file.data(), face.offset, codepoint)) {
      return &face;
    }
  }
  const std::optional<SystemFontFace> found = findSystemFontFor(codepoint);
  if (!found) {
    return nullptr;
  }
  theme::FallbackFace face;
  face.file = MappedFontFile::open(found->path);
  face.index = found->index;
  face.offset = face.file.empty() ? -1 : stbtt_GetFontOffsetForIndex(face.file.data(), found->index);
  // Fontconfig also knows formats that the rasteriser cannot read; those glyphs stay missing.
  if (face.offset < 0 || !faceHasGlyph(face.file.data(), face.offset, codepoint)) {
    return nullptr;
  }
  return &glyphs.fallbacks.emplace_back(std::move(face));
}

void addCodepoint(std::vector<ImWchar>& ranges, ImWchar codepoint) {
  if (!ranges.empty()) {
    ranges.pop_back(); // the terminating zero
  }
  ranges.insert(ranges.end(), {codepoint, codepoint, 0});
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
  s.primaryRanges = s.baseRanges;
}

bool placeWaitingGlyphs() {
  ThemeState& s = state();
  GlyphSources& glyphs = s.glyphs;
  if (glyphs.waiting.empty()) {
    return false;
  }
  const int primaryOffset = s.fontFile.empty() ? -1 : stbtt_GetFontOffsetForIndex(s.fontFile.data(), 0);
  bool placed = false;
  for (ImWchar codepoint : glyphs.waiting) {
    if (primaryOffset >= 0 && faceHasGlyph(s.fontFile.data(), primaryOffset, codepoint)) {
      glyphs.primaryExtras.push_back(codepoint);
      placed = true;
    } else if (FallbackFace* face = fallbackFor(glyphs, codepoint)) {
      addCodepoint(face->ranges, codepoint);
      placed = true;
    }
  }
  glyphs.waiting.clear();
  if (placed) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(s.baseRanges.Data);
    for (ImWchar codepoint : glyphs.primaryExtras) {
      builder.AddChar(codepoint);
    }
    s.primaryRanges.clear();
    builder.BuildRanges(&s.primaryRanges);
  }
  return placed;
}

} // namespace theme

void uiThemeRequestGlyphs(std::string_view text) {
  if (onlyAscii(text)) {
    return;
  }
  theme::GlyphSources& glyphs = theme::state().glyphs;
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  while (cursor < end) {
    unsigned int codepoint = 0;
    cursor += std::max(ImTextCharFromUtf8(&codepoint, cursor, end), 1);
    if (codepoint == 0 || codepoint >= glyphs.known.size() || glyphs.known.test(codepoint)) {
      continue;
    }
    // Looked for once: a character that no installed font draws is not looked for again.
    glyphs.known.set(codepoint);
    glyphs.waiting.push_back(static_cast<ImWchar>(codepoint));
  }
}

} // namespace zarn
