#include "ui/host/VisualText.h"

#include "ui/host/ReadableUtf8.h"

#include <fribidi.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace zarn {
namespace {

constexpr char kFolderSeparator = '/';
/// What the Arabic ligature shaping leaves where the second letter of a ligature stood.
constexpr FriBidiChar kLigatureFill = FRIBIDI_CHAR_FILL;
constexpr FriBidiChar kArabicLetterMark = 0x061C;

/// The characters of `text`, each invalid or cut-off sequence one U+FFFD that takes no valid byte after it.
std::vector<FriBidiChar> charactersOf(std::string_view text) {
  std::vector<FriBidiChar> characters;
  characters.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    characters.push_back(decodeCharacter(text, at));
  }
  return characters;
}

/// A character that only steers the algorithm (embeddings, overrides, isolates and the marks): none of them has a
/// glyph, so none is drawn.
bool isDirectionalControl(FriBidiChar character) {
  const FriBidiCharType type = fribidi_get_bidi_type(character);
  return FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type) || character == FRIBIDI_CHAR_LRM ||
         character == FRIBIDI_CHAR_RLM || character == kArabicLetterMark;
}

/// A character that the algorithm can move or that steers it: right-to-left letters, Arabic digits and the
/// directional controls. A text without any reads the same drawn as stored.
bool changesVisualOrder(FriBidiChar character) {
  const FriBidiCharType type = fribidi_get_bidi_type(character);
  return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || isDirectionalControl(character);
}

/// `text` in visual order within a paragraph of `direction` (`FRIBIDI_PAR_ON`: that of its first strong
/// character).
std::string visualOrderIn(std::string_view text, FriBidiParType direction);

} // namespace

bool needsVisualOrder(std::string_view text) {
  constexpr unsigned char kFirstNonAscii = 0x80;
  for (std::size_t at = 0; at < text.size();) {
    // Most names are ASCII, and nothing in it reads right to left or steers the direction; this runs for every
    // text of every frame.
    if (static_cast<unsigned char>(text[at]) < kFirstNonAscii) {
      ++at;
    } else if (changesVisualOrder(decodeCharacter(text, at))) {
      return true;
    }
  }
  return false;
}

std::string visualOrder(std::string_view text) { return visualOrderIn(text, FRIBIDI_PAR_ON); }

std::string visualPathOrder(std::string_view path) {
  std::string visual;
  visual.reserve(path.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t separator = path.find(kFolderSeparator, start);
    // A path reads left to right, so a file name keeps its extension on the right.
    visual += visualOrderIn(path.substr(start, separator - start), FRIBIDI_PAR_LTR);
    if (separator == std::string_view::npos) {
      return visual;
    }
    visual += kFolderSeparator;
    start = separator + 1;
  }
}

namespace {

std::string visualOrderIn(std::string_view text, FriBidiParType direction) {
  if (!needsVisualOrder(text)) {
    return std::string(text);
  }
  // FriBidi is given code points only: its own UTF-8 reader reads past the end of a cut-off sequence.
  const std::vector<FriBidiChar> logical = charactersOf(text);
  const auto length = static_cast<FriBidiStrIndex>(logical.size());
  const auto count = logical.size();
  // Steps of the algorithm in their order: types, levels, joining and shaping in logical order, then reordering.
  std::vector<FriBidiChar> characters = logical;
  std::vector<FriBidiCharType> types(count);
  std::vector<FriBidiBracketType> brackets(count);
  std::vector<FriBidiLevel> levels(count);
  std::vector<FriBidiArabicProp> joining(count);
  std::vector<FriBidiStrIndex> logicalIndex(count);
  std::iota(logicalIndex.begin(), logicalIndex.end(), 0);
  fribidi_get_bidi_types(characters.data(), length, types.data());
  fribidi_get_bracket_types(characters.data(), length, types.data(), brackets.data());
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0) {
    return std::string(text);
  }
  fribidi_get_joining_types(characters.data(), length, joining.data());
  fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
  fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), length, joining.data(),
                characters.data());
  if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0, direction, levels.data(),
                           characters.data(), logicalIndex.data()) == 0) {
    return std::string(text);
  }
  // Left out by what each character was before shaping: the controls, whose work is done, and the fill that a
  // ligature leaves; a U+FEFF of the text itself stays, as it would in a text drawn as stored.
  std::vector<FriBidiChar> drawn;
  drawn.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const FriBidiChar stored = logical[static_cast<std::size_t>(logicalIndex[i])];
    const bool ligatureFill = characters[i] == kLigatureFill && stored != kLigatureFill;
    const bool joiningControl = stored == FRIBIDI_CHAR_ZWJ || stored == FRIBIDI_CHAR_ZWNJ;
    if (!ligatureFill && !joiningControl && !isDirectionalControl(stored)) {
      drawn.push_back(characters[i]);
    }
  }
  // Four bytes per character at most, and the terminating zero that FriBidi writes after them.
  std::string visual(drawn.size() * 4 + 1, '\0');
  const FriBidiStrIndex bytes = fribidi_unicode_to_charset(
      FRIBIDI_CHAR_SET_UTF8, drawn.data(), static_cast<FriBidiStrIndex>(drawn.size()), visual.data());
  visual.resize(static_cast<std::size_t>(bytes));
  return visual;
}

} // namespace

} // namespace zarn
