#pragma once

#include "platform/system_fonts.h"
#include "ui/host/GlyphBand.h"
#include "ui/host/GlyphPlaceholder.h"
#include "ui/host/UiIntegration.h"

#include <imgui.h>
#include <stb_truetype.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zarn::theme {

/// A system font that draws characters the UI font lacks. It is mapped once and read by every size.
struct FallbackFace {
  MappedFontFile file;
  /// Reads `file` in place.
  stbtt_fontinfo info{};
};

/// The UI font itself, where a face is named.
constexpr int kPrimaryFace = -1;
/// No font of the theme's.
constexpr int kNoFont = -1;

/// Which characters the fonts hold beyond their base ranges, and where each one's glyph comes from. Characters
/// arrive with the texts the screens show and have an entry in every size from then on, blank at their width until
/// a frame draws them in that size; their glyphs are then drawn into the atlas' glyph band before the next frame.
struct GlyphSources {
  /// Every character of the base ranges, and every one found or already looked for in vain.
  std::bitset<0x10000> known;
  /// The face of each character found (`kPrimaryFace` or an index of the fallbacks).
  std::unordered_map<ImWchar, int> faces;
  std::vector<FallbackFace> fallbacks;
  /// The glyphs to draw into the band before the next frame: placeholders the last frame drew, and characters that
  /// a widget shows only from the next frame on.
  std::vector<FontCharacter> wanted;
  /// The band's glyphs (by key) that the last frame drew: in use, whatever asked for them.
  std::unordered_set<std::uint32_t> drawn;
  /// The glyphs (by key) that the band had no room for at its last try: drawing them again asks for no frame, so
  /// that a window whose text the renderer cannot hold still comes to rest.
  std::unordered_set<std::uint32_t> unplaced;
  /// The glyphs the band held after that try; room is tried for again once one of them is no longer drawn.
  std::vector<std::uint32_t> heldWhenFull;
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
  /// Whether the atlas has rows for glyphs beyond the base ranges (not when the renderer's limit leaves none).
  bool bandEnabled = false;
  /// The base ranges handed to the atlas; they must live until it is built again.
  ImVector<ImWchar> baseRanges;
  VisualTexts visualTexts;
  /// The host's clipboard reader, which the theme's own reader calls.
  const char* (*readClipboard)(void* userData) = nullptr;
};

ThemeState& state();

/// Marks that the window needs the next frame soon because something moves.
void requestAnimationFrame();

/// Rebuilds the font atlas at the current scale and hands it to the renderer.
void buildFonts();

/// Forgets every character asked for beyond the base ranges (a new host starts from the base ranges).
void resetGlyphs();
/// Makes `character` known to every font: looked for in the installed fonts the first time, and given a
/// placeholder in every size when one of them draws it.
void requestCharacter(char32_t character);
/// Makes known, before the widgets run, the characters typed for this frame; and hooks the clipboard so that
/// pasted text is made known before a field inserts it.
void requestEnteredCharacters();
/// Gives the atlas fresh from `buildFonts` its glyph band where the renderer's limit leaves rows for one, and every
/// character found so far a placeholder in every size.
void addGlyphBand();
/// Gives a character just found a placeholder in every size, so that the frame that found it draws it blank at
/// its width.
void addExtraCharacter(ImWchar codepoint);
/// Draws a character already found into `character.font` before the next frame, unless it is there.
void wantGlyphIn(FontCharacter character);
/// The index of `font` among the theme's fonts; `kNoFont` for any other or none.
int fontIndex(const ImFont* font);
/// Notes which placeholders and which of the band's glyphs the frame just rendered drew.
void noteDrawnGlyphs();
/// Draws into the band the glyphs the last frame needed, growing and packing it again at most once.
void drawWantedGlyphs();

/// Starts a frame for the drawn forms of texts: those the last frame did not draw are let go.
void ageVisualTexts();

} // namespace zarn::theme
