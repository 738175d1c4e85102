#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

// Drawing widgets the screens use instead of Dear ImGui's stock ones. They keep no state of their own.
namespace zarn {

/// What Dear ImGui's button behaviour reported for one frame.
struct ButtonState {
  bool pressed = false;
  bool hovered = false;
  bool held = false;
};

/// Adds `rect` as a button item of the current window, named by `label` in the current identifier scope, and
/// runs the button behaviour (left button, a press counts on release). None when the item is clipped.
std::optional<ButtonState> addButtonItem(const char* label, const ImRect& rect);

/// The accent button; true in the frame in which it is pressed (released over it). The label is drawn whole
/// and also names the button in the current identifier scope.
bool primaryButton(const char* label, ImVec2 position, ImVec2 size, float fontSize);
/// The quiet, outlined button; as `primaryButton`.
bool secondaryButton(const char* label, ImVec2 position, ImVec2 size, float fontSize);

/// A five-pointed star, point up.
void drawStar(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 colour, bool filled);
/// A rounded track with a fill for `fraction` (0 to 1); a tiny fraction still shows a round dot.
void drawProgressBar(ImDrawList* drawList, ImVec2 min, ImVec2 max, float fraction);
void drawFolderIcon(ImDrawList* drawList, ImVec2 topLeft, float size, ImU32 colour);
void drawDriveIcon(ImDrawList* drawList, ImVec2 topLeft, float size, ImU32 colour);
/// An arrow pointing down into an open tray, as tall as the other icons.
void drawDownloadIcon(ImDrawList* drawList, ImVec2 topLeft, float size, ImU32 colour);

} // namespace zarn
