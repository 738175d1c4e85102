#pragma once

#include "platform/system_fonts.h"
#include "ui/host/UiIntegration.h"

#include <imgui.h>
#include <stb_truetype.h>

#include <bitset>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarn::theme {

/// A system font that draws characters the UI font lacks. It is mapped once and read by every size.
struct FallbackFace {
  MappedFontFile file;
  /// Reads `file` in place.
  stbtt_fontinfo info{};
};

/// The UI font itself, where `ExtraGlyph::face` names a face.
constexpr int kPrimaryFace = -1;

/// A character beyond the base ranges and the face that draws it (`kPrimaryFace` or an index of the fallbacks).
struct ExtraGlyph {
  ImWchar codepoint = 0;
  int face = kPrimaryFace;
};

/// Which characters the fonts hold beyond their base ranges, and where each one's glyph comes from. Characters
/// arrive with the texts the screens show and are drawn into the atlas' glyph band before the next frame.
struct GlyphSources {
  /// Every character of the base ranges, and every one placed or already looked for in vain.
  std::bitset<0x10000> known;
  /// Asked for since the last frame began.
  std::vector<ImWchar> waiting;
  /// Every character found so far, in the order found; the atlas holds the first `drawn` of them.
  std::vector<ExtraGlyph> extras;
  std::size_t drawn = 0;
  std::vector<FallbackFace> fallbacks;
};

/// The rows below Dear ImGui's own packing where the extra glyphs go, filled shelf by shelf.
struct GlyphBand {
  int top = 0;
  int shelfX = 0;
  int shelfY = 0;
  int shelfHeight = 0;
  /// Whether the fonts take glyphs beyond the base ranges at all (not when the atlas had to shrink).
  bool enabled = false;
};

/// Drawn forms of right-to-left texts by their stored form, kept while frames draw them.
struct VisualTexts {
  std::unordered_map<std::string, std::string> thisFrame;
  std::unordered_map<std::string, std::string> lastFrame;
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
  /// Reads `fontFile` for the glyphs drawn beyond the base ranges; unset (no data) for the built-in font.
  stbtt_fontinfo primary{};
  /// Horizontal oversampling the atlas was built with.
  int oversample = 1;
  GlyphSources glyphs;
  GlyphBand band;
  /// The base ranges handed to the atlas; they must live until it is built again.
  ImVector<ImWchar> baseRanges;
  VisualTexts visualTexts;
};

ThemeState& state();

/// Marks that the window needs the next frame soon because something moves.
void requestAnimationFrame();

/// Rebuilds the font atlas at the current scale and hands it to the renderer.
void buildFonts();

/// Forgets every character asked for beyond the base ranges (a new host starts from the base ranges).
void resetGlyphs();
/// Finds a face for each character asked for since the last frame began.
void findWaitingGlyphs();
/// Gives the atlas fresh from `buildFonts` its glyph band, with room for every extra glyph found so far.
void addGlyphBand();
/// Draws the extra glyphs not yet in the atlas into its band, in every size.
void drawExtraGlyphs();

/// Starts a frame for the drawn forms of texts: those the last frame did not draw are let go.
void ageVisualTexts();

} // namespace zarn::theme
