#include "ui/TextField.h"

#include "ui/host/UiTheme.h"

#include <imgui.h>

#include <cstring>

namespace zarn {

bool textField(const char* id, const char* hint, std::span<char> buffer) {
  const auto text = [buffer] { return std::string_view(buffer.data(), ::strnlen(buffer.data(), buffer.size())); };
  // Text put into the buffer by the screen (a default, a chosen folder) is drawn by the field in this frame. All of
  // it gets its glyphs in the field's font, shown or not: the field scrolls any part into sight as the caret moves.
  uiThemeRequestGlyphs(text(), ImGui::GetFont());
  const bool changed = ImGui::InputTextWithHint(id, hint, buffer.data(), buffer.size());
  // The frame that fills an empty field still shows its hint: the text appears in the next one, glyphs and all.
  if (changed) {
    uiThemeRequestGlyphs(text(), ImGui::GetFont());
  }
  return changed;
}

} // namespace zarn
