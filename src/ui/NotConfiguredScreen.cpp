/*
 * Draws the screen shown while the launcher's configuration is unusable: a card centred in the
 * window holding a title, config->message and a closing hint. Everything goes straight onto the
 * window's draw list, so no ImGui layout is used. The function reads config, which must therefore
 * exist.
 */
#include "ui/LauncherApp.h"
#include "ui/host/UiTheme.h"

namespace zarn {
namespace {

constexpr const char* kTitle = "Launcher not configured";
constexpr const char* kFooter = "You can close this window once the configuration is in place.";
constexpr float kTabWidth = 4.0f;
constexpr float kTitleTracking = -0.25f;

} // namespace

void LauncherApp::drawNotConfiguredScreen() {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const float width = uiThemePx(520);
  const float height = uiThemePx(240);
  // The card is centred in the window: with a window width of 800 and a scaled card width of 520,
  // it spans origin.x + 140 to origin.x + 660.
  const ImRect card(ImVec2(origin.x + (size.x - width) / 2.0f, origin.y + (size.y - height) / 2.0f),
                    ImVec2(origin.x + (size.x + width) / 2.0f, origin.y + (size.y + height) / 2.0f));
  uiThemeRoundedPanel(drawList, card.Min, card.Max, uiThemeCard(), uiThemePx(12));
  uiThemeBorder(drawList, card, uiThemePx(12), 1.0f, uiThemeBorder());

  const float left = card.Min.x + uiThemePx(28);
  // The text is inset 28 px on each side, so it wraps at the card width minus 56.
  const float textWidth = width - uiThemePx(56);
  uiThemeTextTracked(drawList, uiThemeFont(20), ImVec2(left, card.Min.y + uiThemePx(24)), uiThemeForeground(),
                     kTitle, kTitleTracking);
  uiThemeTextWrapped(drawList, uiThemeFont(14), ImVec2(left, card.Min.y + uiThemePx(64)), uiThemeMutedForeground(),
                     uiThemeText(config->message), textWidth, kTabWidth);
  // The footer is placed from the card's bottom edge, not below the message.
  uiThemeTextWrapped(drawList, uiThemeFont(12), ImVec2(left, card.Max.y - uiThemePx(56)), uiThemeMutedForeground(),
                     kFooter, textWidth, kTabWidth);
}

} // namespace zarn
