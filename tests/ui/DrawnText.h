#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::test {

/// One line of text of the last rendered frame, read back from the font atlas coordinates of its glyphs. Spaces
/// leave no glyph, so `text` holds the visible characters only.
struct DrawnText {
  std::string text;
  ImU32 colour = 0;
  ImRect bounds;
};

/// Every line of text of the last rendered frame, in drawing order.
std::vector<DrawnText> drawnTexts();

/// The bounds of the first line that reads `text` (spaces aside), in `colour` when one is given; none when no
/// line does.
std::optional<ImRect> findText(std::string_view text, std::optional<ImU32> colour = std::nullopt);
/// As `findText`, for the first line that contains `text`.
std::optional<ImRect> findTextContaining(std::string_view text, std::optional<ImU32> colour = std::nullopt);

/// `count` consecutive ideographs from `first` on, as UTF-8: text of distinct characters beyond the base ranges.
std::string ideographs(unsigned int first, unsigned int count);

/// What the last rendered frame drew in place of glyphs: placeholders (blank, for characters whose glyphs are not
/// drawn yet) and the fallback glyph ("?").
struct StandIns {
  int placeholders = 0;
  int fallbacks = 0;
};

StandIns drawnStandIns();

} // namespace zarn::test
