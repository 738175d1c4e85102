#include "ui/host/VisualText.h"

#include <fribidi.h>

#include <vector>

namespace zarn {
namespace {

constexpr char kFolderSeparator = '/';
/// What the Arabic ligature shaping leaves where the second letter of a ligature stood.
constexpr FriBidiChar kLigatureFill = 0xFEFF;

bool continuationIn(std::string_view text, std::size_t i, unsigned char low, unsigned char high) {
  if (i + 1 >= text.size()) {
    return false;
  }
  const auto next = static_cast<unsigned char>(text[i + 1]);
  return next >= low && next <= high;
}

/// `text` in visual order within a paragraph of `direction` (`FRIBIDI_PAR_ON`: that of its first strong
/// character).
std::string visualOrderIn(std::string_view text, FriBidiParType direction);

} // namespace

bool needsVisualOrder(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0xD6) {
      continue;
    }
    // Hebrew, Arabic, Syriac, Thaana and N'Ko (U+0590 to U+07FF, with Armenian's last letters).
    const bool hebrewToNko = byte >= 0xD6 && byte <= 0xDF;
    // Samaritan, Mandaic and Arabic Extended (U+0800 to U+08FF).
    const bool samaritanToArabic = byte == 0xE0 && continuationIn(text, i, 0xA0, 0xA3);
    // Hebrew and Arabic presentation forms (U+FB1D to U+FEFF).
    const bool presentationForms =
        byte == 0xEF && (continuationIn(text, i, 0xAD, 0xBB) ||
                         (continuationIn(text, i, 0xAC, 0xAC) && continuationIn(text, i + 1, 0x9D, 0xBF)));
    // The right-to-left mark, embedding and override (U+200F, U+202B, U+202E).
    const bool rightToLeftMark = byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                                 (static_cast<unsigned char>(text[i + 2]) == 0x8F ||
                                  static_cast<unsigned char>(text[i + 2]) == 0xAB ||
                                  static_cast<unsigned char>(text[i + 2]) == 0xAE);
    if (hebrewToNko || samaritanToArabic || presentationForms || rightToLeftMark) {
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
  // Steps of the algorithm in their order: types, levels, joining and shaping in logical order, then reordering.
  std::vector<FriBidiChar> characters(text.size() + 1);
  const FriBidiStrIndex length = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, text.data(),
                                                            static_cast<FriBidiStrIndex>(text.size()),
                                                            characters.data());
  std::vector<FriBidiCharType> types(static_cast<std::size_t>(length));
  std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(length));
  std::vector<FriBidiLevel> levels(static_cast<std::size_t>(length));
  std::vector<FriBidiArabicProp> joining(static_cast<std::size_t>(length));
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
                           characters.data(), nullptr) == 0) {
    return std::string(text);
  }
  const FriBidiStrIndex kept = fribidi_remove_bidi_marks(characters.data(), length, nullptr, nullptr, nullptr);
  std::vector<FriBidiChar> drawn;
  drawn.reserve(static_cast<std::size_t>(kept));
  for (FriBidiStrIndex i = 0; i < kept; ++i) {
    if (characters[static_cast<std::size_t>(i)] != kLigatureFill) {
      drawn.push_back(characters[static_cast<std::size_t>(i)]);
    }
  }
  std::string visual(drawn.size() * 4 + 1, '\0');
  const FriBidiStrIndex bytes = fribidi_unicode_to_charset(
      FRIBIDI_CHAR_SET_UTF8, drawn.data(), static_cast<FriBidiStrIndex>(drawn.size()), visual.data());
  visual.resize(static_cast<std::size_t>(bytes));
  return visual;
}

} // namespace

} // namespace zarn
