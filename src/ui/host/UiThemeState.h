#pragma once

#include "platform/system_fonts.h"
#include "ui/host/UiIntegration.h"

#include <imgui.h>

#include <bitset>
#include <vector>

namespace zarn::theme {

/// A system font that draws characters the UI font lacks, merged into every size.
struct FallbackFace {
  MappedFontFile file;
  int index = 0;
  /// Byte offset of the face inside the file.
  int offset = 0;
  /// The characters taken from this face, as the atlas wants them: pairs of equal code points, then a zero.
  std::vector<ImWchar> ranges;
};

/// Which characters the atlas holds beyond its base ranges, and where each one's glyph comes from. Characters
/// arrive with the texts the screens show and are placed when the atlas is next built.
struct GlyphSources {
  /// Every character of the base ranges, and every one placed or already looked for in vain.
  std::bitset<0x10000> known;
  /// Asked for since the atlas was last built.
  std::vector<ImWchar> waiting;
  /// Characters beyond the base ranges that the UI font itself draws.
  std::vector<ImWchar> primaryExtras;
  std::vector<FallbackFace> fallbacks;
};

/// The theme's one state, shared by its source files.
struct ThemeState {
  UiIntegration* integration = nullptr;
  float scale = 1.0f;
  /// A scale that waits for the next frame boundary to rebuild the fonts.
  float pendingScale = 0.0f;
  float clock = 0.0f;
  bool styleApplied = false;
  /// The fonts built, by design size (ascending), in the same order.
  std::vector<float> fontSizes;
  std::vector<ImFont*> fonts;
  std::vector<unsigned char> fontFile;
  GlyphSources glyphs;
  /// Ranges handed to the atlas; they must live until it is built again.
  ImVector<ImWchar> baseRanges;
  ImVector<ImWchar> primaryRanges;
};

ThemeState& state();

/// Marks that the window needs the next frame soon because something moves.
void requestAnimationFrame();

/// Rebuilds the font atlas at the current scale and hands it to the renderer.
void buildFonts();

/// Forgets every character asked for beyond the base ranges (a new host starts from the base ranges).
void resetGlyphs();
/// Finds a font for each character asked for since the last build; true when the atlas must be built again.
bool placeWaitingGlyphs();

} // namespace zarn::theme
