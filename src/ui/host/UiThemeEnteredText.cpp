#include "ui/host/UiTheme.h"
#include "ui/host/UiThemeState.h"

// A text field draws what is typed or pasted into it in the very frame it arrives, before any screen could ask for
// its glyphs; the characters are made known as they enter, so that a new one is blank at its width, never "?".
namespace zarn::theme {
namespace {

/// Reads the clipboard as the host does and makes its characters known: Dear ImGui reads it only to paste, right
/// before the field inserts and draws the text.
const char* readClipboardMakingItsCharactersKnown(void* userData) {
  const auto read = state().readClipboard;
  const char* text = read ? read(userData) : nullptr;
  if (text) {
    uiThemeRequestGlyphs(text);
  }
  return text;
}

} // namespace

void requestEnteredCharacters() {
  ImGuiIO& io = ImGui::GetIO();
  // Checked each frame: the host may set its reader after the theme started.
  if (io.GetClipboardTextFn != readClipboardMakingItsCharactersKnown) {
    state().readClipboard = io.GetClipboardTextFn;
    io.GetClipboardTextFn = readClipboardMakingItsCharactersKnown;
  }
  for (const ImWchar typed : io.InputQueueCharacters) {
    requestCharacter(typed);
  }
}

} // namespace zarn::theme
