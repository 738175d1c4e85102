#pragma once

#include <imgui.h>

namespace zarn::theme {

/// Puts `glyph` into `font` in place of the entry for its character, or as a new one, keeping Dear ImGui's
/// lookup tables as `BuildLookupTable` would leave them without rebuilding them.
void putFontGlyph(ImFont& font, const ImFontGlyph& glyph);

} // namespace zarn::theme
