#include "ui/host/UiTheme.h"

#include "ui/host/ReadableUtf8.h"
#include "ui/host/UiThemeState.h"
#include "ui/host/VisualText.h"

namespace zarn {
namespace {

/// The drawn form of `text`, made by `transform` once and kept while frames keep drawing it.
std::string_view drawnForm(std::string_view text, std::string (*transform)(std::string_view)) {
  uiThemeRequestGlyphs(text);
  const bool readable = isReadableUtf8(text);
  if (readable && !needsVisualOrder(text)) {
    return text;
  }
  theme::VisualTexts& texts = theme::state().visualTexts;
  const std::string key(text);
  if (const auto found = texts.thisFrame.find(key); found != texts.thisFrame.end()) {
    return found->second;
  }
  // Map nodes keep their address when moved between maps, so views handed out stay valid.
  if (auto node = texts.lastFrame.extract(key)) {
    return texts.thisFrame.insert(std::move(node)).position->second;
  }
  const std::string_view drawn =
      texts.thisFrame.emplace(key, transform(readable ? text : readableUtf8(text))).first->second;
  // Presentation forms of Arabic letters are characters of their own, which need glyphs too.
  uiThemeRequestGlyphs(drawn);
  return drawn;
}

} // namespace

namespace theme {

void ageVisualTexts() {
  VisualTexts& texts = state().visualTexts;
  texts.lastFrame = std::move(texts.thisFrame);
  texts.thisFrame.clear();
}

} // namespace theme

std::string_view uiThemeText(std::string_view text) { return drawnForm(text, visualOrder); }

std::string_view uiThemePathText(std::string_view path) { return drawnForm(path, visualPathOrder); }

} // namespace zarn
