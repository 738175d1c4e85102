/*
 * Draws a pill-shaped status badge: a fill, a dot and a label, coloured by status, with an outline
 * while hovered. The width and the drawing use the same design constants, so uiThemeBadgeWidth
 * gives callers the exact space uiThemeBadge then fills. Both measure the label in the 12-pixel
 * design font.
 */
#include "ui/host/UiTheme.h"

namespace zarn {
namespace {

constexpr float kBadgeFontSize = 12.0f;
constexpr float kBadgeHeight = 22.0f;
constexpr float kBadgePadding = 10.0f;
constexpr float kDotRadius = 3.0f;
constexpr float kDotGap = 7.0f;

struct BadgeColours {
  ImU32 fill;
  ImU32 dot;
  ImU32 text;
};

// Any status other than the three coloured ones falls through to the neutral grey: a faint white
// fill, a grey dot and light grey text.
BadgeColours coloursFor(UiThemeBadgeStatus status) {
  switch (status) {
  case UiThemeBadgeStatus::Success:
    return {IM_COL32(34, 197, 94, 40), IM_COL32(34, 197, 94, 255), IM_COL32(134, 239, 172, 255)};
  case UiThemeBadgeStatus::Error:
    return {IM_COL32(239, 68, 68, 40), IM_COL32(239, 68, 68, 255), IM_COL32(252, 165, 165, 255)};
  case UiThemeBadgeStatus::Busy:
    return {IM_COL32(59, 130, 246, 40), IM_COL32(59, 130, 246, 255), IM_COL32(147, 197, 253, 255)};
  case UiThemeBadgeStatus::Neutral:
    break;
  }
  return {IM_COL32(255, 255, 255, 18), IM_COL32(140, 140, 140, 255), IM_COL32(200, 200, 200, 255)};
}

float labelWidth(std::string_view label) {
  ImFont* font = uiThemeFont(kBadgeFontSize);
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, label.data(), label.data() + label.size()).x;
}

} // namespace

float uiThemeBadgeWidth(std::string_view label) {
  // Left padding, dot diameter, gap and right padding are scaled together, then the label is
  // added, measured unwrapped at its font's size. At scale 1 that is 10 + 6 + 7 + 10 = 33 pixels
  // beside the text.
  return uiThemePx(kBadgePadding + 2.0f * kDotRadius + kDotGap + kBadgePadding) + labelWidth(label);
}

void uiThemeBadge(const char* id, ImDrawList* drawList, ImVec2 position, std::string_view label,
                  UiThemeBadgeStatus status) {
  const BadgeColours colours = coloursFor(status);
  const ImRect rect(position, ImVec2(position.x + uiThemeBadgeWidth(label), position.y + uiThemePx(kBadgeHeight)));
  // Half the height rounds the ends into semicircles.
  const float radius = rect.GetHeight() / 2.0f;
  drawList->AddRectFilled(rect.Min, rect.Max, colours.fill, radius);

  // As an item of the window the badge can be hovered: a hovered badge gets an outline in its status colour.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID itemId = window->GetID(id);
  if (ImGui::ItemAdd(rect, itemId) && ImGui::IsItemHovered()) {
    drawList->AddRect(rect.Min, rect.Max, colours.dot, radius, ImDrawFlags_RoundCornersAll, 1.0f);
  }

  const ImVec2 dot(rect.Min.x + uiThemePx(kBadgePadding + kDotRadius), rect.GetCenter().y);
  drawList->AddCircleFilled(dot, uiThemePx(kDotRadius), colours.dot);
  ImFont* font = uiThemeFont(kBadgeFontSize);
  const ImVec2 text(dot.x + uiThemePx(kDotRadius + kDotGap), rect.GetCenter().y - font->FontSize / 2.0f);
  drawList->AddText(font, font->FontSize, text, colours.text, label.data(), label.data() + label.size());
}

} // namespace zarn
