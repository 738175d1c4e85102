/*
 * Draws the shared backdrop of every sidebar page: it fills the window area right of the sidebar
 * and writes the page title, then returns that rectangle for the page's own layout.
 */
#include "ui/PageFrame.h"

#include "ui/host/UiTheme.h"

namespace zarn {
namespace {

// The colours are packed ImU32 values with 0xFF alpha, so both are opaque.
constexpr ImU32 kPageFill = 0xFF1A1A1A;
constexpr ImU32 kTitleColour = 0xFFF5F5F5;

} // namespace

ImRect drawPageFrame(const char* title) {
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ImRect page(ImVec2(origin.x + uiThemePx(kSidebarWidth), origin.y),
                    ImVec2(origin.x + size.x, origin.y + size.y));
  // Only the bottom-right corner is rounded, using the window's rounding.
  drawList->AddRectFilled(page.Min, page.Max, kPageFill, uiThemeWindowRounding(),
                          ImDrawFlags_RoundCornersBottomRight);
  ImFont* font = uiThemeFont(22);
  drawList->AddText(font, font->FontSize, ImVec2(page.Min.x + uiThemePx(24), origin.y + uiThemePx(18)),
                    kTitleColour, title);
  return page;
}

} // namespace zarn
