/*
 * Holds the shared drawing helpers: addButtonItem registers a rectangle as a Dear ImGui item and
 * runs button behaviour on it, primaryButton and secondaryButton draw rounded buttons through it
 * with their own colours, and the rest draw a star, a progress bar and three line icons onto a
 * given draw list. Every call works in immediate mode, drawing and reporting for the current frame
 * only. A button's label is both its text and its ID.
 */
#include "ui/Widgets.h"

#include "ui/host/UiTheme.h"

#include <algorithm>
#include <cmath>

namespace zarn {
namespace {

// The fill is chosen with held before hovered before normal.
struct ButtonColours {
  ImU32 normal;
  ImU32 hovered;
  ImU32 held;
  ImU32 label;
  /// 0 for no outline.
  ImU32 outline;
};

constexpr ButtonColours kPrimary{0xFFFD6E0D, 0xFFD75E0B, 0xFFCA580A, 0xFFFFFFFF, 0};
constexpr ButtonColours kSecondary{0xFF202020, 0xFF2A2A2A, 0xFF303030, 0xFFDCDCDC, 0xFF3C3C3C};
constexpr float kButtonRadius = 6.0f;

constexpr int kStarVertices = 10;
constexpr float kStarInnerRatio = 0.4f;
constexpr float kProgressMinimum = 0.001f;

bool drawButton(const ButtonColours& colours, const char* label, ImVec2 position, ImVec2 size, float fontSize) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // SkipItems is set when the current window is not being drawn, so nothing is added or drawn and
  // no press is reported.
  if (window->SkipItems) {
    return false;
  }
  const ImRect rect(position, ImVec2(position.x + size.x, position.y + size.y));
  const std::optional<ButtonState> state = addButtonItem(label, rect);
  if (!state) {
    return false;
  }
  const ImU32 fill = state->held ? colours.held : state->hovered ? colours.hovered : colours.normal;
  ImDrawList* drawList = window->DrawList;
  uiThemeRoundedPanel(drawList, rect.Min, rect.Max, fill, uiThemePx(kButtonRadius));
  if (colours.outline != 0) {
    drawList->AddRect(rect.Min, rect.Max, colours.outline, uiThemePx(kButtonRadius), ImDrawFlags_RoundCornersAll,
                      1.0f);
  }
  ImFont* font = uiThemeFont(fontSize);
  const ImVec2 text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, label);
  // The label is centred on its measured size; a label wider than the button overflows equally on
  // both sides.
  const ImVec2 at(position.x + (size.x - text.x) / 2.0f, position.y + (size.y - text.y) / 2.0f);
  drawList->AddText(font, font->FontSize, at, colours.label, label);
  return state->pressed;
}

} // namespace

std::optional<ButtonState> addButtonItem(const char* label, const ImRect& rect) {
  // The ID is hashed from the label on the window's ID stack, so two buttons with one label in the
  // same scope share their state.
  const ImGuiID id = ImGui::GetCurrentWindow()->GetID(label);
  // ItemAdd returns false for an item that is clipped out, and then no behaviour runs.
  if (!ImGui::ItemAdd(rect, id)) {
    return std::nullopt;
  }
  ButtonState state;
  state.pressed = ImGui::ButtonBehavior(rect, id, &state.hovered, &state.held, ImGuiButtonFlags_None);
  // Keeping the ID alive marks it as used in this frame, so Dear ImGui keeps its hover and active
  // state.
  ImGui::KeepAliveID(id);
  return state;
}

bool primaryButton(const char* label, ImVec2 position, ImVec2 size, float fontSize) {
  return drawButton(kPrimary, label, position, size, fontSize);
}

bool secondaryButton(const char* label, ImVec2 position, ImVec2 size, float fontSize) {
  return drawButton(kSecondary, label, position, size, fontSize);
}

void drawStar(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 colour, bool filled) {
  ImVec2 points[kStarVertices];
  for (int k = 0; k < kStarVertices; ++k) {
    // Angles start at −90°, straight up as y grows downward, and step by 36°; even points lie on
    // the outer radius and odd ones at 0.4 of it, giving five tips.
    const float angle = (-90.0f + 36.0f * static_cast<float>(k)) * IM_PI / 180.0f;
    const float distance = k % 2 == 0 ? radius : radius * kStarInnerRatio;
    points[k] = ImVec2(centre.x + std::cos(angle) * distance, centre.y + std::sin(angle) * distance);
  }
  if (!filled) {
    drawList->AddPolyline(points, kStarVertices, colour, ImDrawFlags_Closed, 1.2f);
    return;
  }
  // The star is concave, so it is filled as a fan of ten triangles from the centre; the thin
  // outline drawn afterwards covers the seams along the edges.
  for (int k = 0; k < kStarVertices; ++k) {
    drawList->AddTriangleFilled(centre, points[k], points[(k + 1) % kStarVertices], colour);
  }
  drawList->AddPolyline(points, kStarVertices, colour, ImDrawFlags_Closed, 1.0f);
}

void drawProgressBar(ImDrawList* drawList, ImVec2 min, ImVec2 max, float fraction) {
  const float height = max.y - min.y;
  // The track is always drawn, with a radius of half the height so that its ends are round.
  uiThemeRoundedPanel(drawList, min, max, uiThemeBorderStrong(), height / 2.0f);
  // Written so that NaN fails the test too.
  if (!(fraction > kProgressMinimum)) {
    return;
  }
  // The fraction is capped at 1 and the fill is at least one height wide, so a small value still
  // shows a round dot: on a 200 × 8 track a fraction of 0.02 gives 4, raised to 8.
  const float width = std::max((max.x - min.x) * std::min(fraction, 1.0f), height);
  uiThemeRoundedPanel(drawList, min, ImVec2(min.x + width, max.y), uiThemeForeground(), height / 2.0f);
}

void drawFolderIcon(ImDrawList* drawList, ImVec2 topLeft, float size, ImU32 colour) {
  // Each icon fills a box `size` wide and 0.75 × `size` tall from topLeft.
  const float h = 0.75f * size;
  const float tabBottom = topLeft.y + 0.28f * h;
  drawList->AddRect(ImVec2(topLeft.x, tabBottom), ImVec2(topLeft.x + size, topLeft.y + h), colour, 1.0f,
                    ImDrawFlags_RoundCornersAll, 1.2f);
  // The tab runs up the left side to the top corner, across 0.38 of the width, then down to the
  // body's top with a 2-pixel slant.
  const ImVec2 tab[] = {
      ImVec2(topLeft.x, tabBottom),
      topLeft,
      ImVec2(topLeft.x + 0.38f * size, topLeft.y),
      ImVec2(topLeft.x + 0.38f * size + 2.0f, tabBottom),
  };
  drawList->AddPolyline(tab, 4, colour, ImDrawFlags_None, 1.2f);
}

void drawDriveIcon(ImDrawList* drawList, ImVec2 topLeft, float size, ImU32 colour) {
  const float h = 0.75f * size;
  drawList->AddRect(topLeft, ImVec2(topLeft.x + size, topLeft.y + h), colour, 1.0f, ImDrawFlags_RoundCornersAll,
                    1.2f);
  const float lineY = topLeft.y + 0.55f * h;
  drawList->AddLine(ImVec2(topLeft.x, lineY), ImVec2(topLeft.x + size, lineY), colour, 1.0f);
  // The dot sits at 80 % of the width and 78 % of the height, below the dividing line at 55 %.
  drawList->AddCircleFilled(ImVec2(topLeft.x + 0.8f * size, topLeft.y + 0.78f * h), 1.5f, colour);
}

void drawDownloadIcon(ImDrawList* drawList, ImVec2 topLeft, float size, ImU32 colour) {
  const float h = 0.75f * size;
  const float middle = topLeft.x + 0.5f * size;
  const float arrowTip = topLeft.y + 0.62f * h;
  drawList->AddLine(ImVec2(middle, topLeft.y), ImVec2(middle, arrowTip), colour, 1.2f);
  // The head's two strokes meet at arrowTip, each going a quarter of the size up and a quarter to
  // the side.
  const ImVec2 head[] = {
      ImVec2(middle - 0.25f * size, arrowTip - 0.25f * size),
      ImVec2(middle, arrowTip),
      ImVec2(middle + 0.25f * size, arrowTip - 0.25f * size),
  };
  drawList->AddPolyline(head, 3, colour, ImDrawFlags_None, 1.2f);
  const float trayTop = topLeft.y + 0.55f * h;
  // The tray is left open at the top, running from 55 % of the height down to the bottom and up
  // the other side.
  const ImVec2 tray[] = {
      ImVec2(topLeft.x, trayTop),
      ImVec2(topLeft.x, topLeft.y + h),
      ImVec2(topLeft.x + size, topLeft.y + h),
      ImVec2(topLeft.x + size, trayTop),
  };
  drawList->AddPolyline(tray, 4, colour, ImDrawFlags_None, 1.2f);
}

} // namespace zarn
