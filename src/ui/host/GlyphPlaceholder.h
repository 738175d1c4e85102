#pragma once

#include <imgui.h>

#include <optional>

namespace zarn::theme {

/// A character of one font (by its index among the theme's fonts).
struct FontCharacter {
  int font = 0;
  ImWchar codepoint = 0;
};

/// A glyph entry that stands in for a character not drawn into a font yet: it moves the pen as the glyph will but
/// draws a quad of no width, whose texture coordinates (below zero, where no drawn glyph has them) name the font
/// and the character. A frame's vertices thus tell which characters it needed in which sizes.
ImFontGlyph placeholderGlyph(FontCharacter character, float advance);
bool isPlaceholder(const ImFontGlyph& glyph);
/// The character whose placeholder put a vertex at `uv`; none for any other vertex.
std::optional<FontCharacter> placeholderAt(ImVec2 uv);

} // namespace zarn::theme
