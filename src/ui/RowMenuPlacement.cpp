#include "ui/RowMenuPlacement.h"

namespace zarn {
namespace {

float columnLeft(const RowColumnStart& column, const ImRect& row) {
  return row.Min.x + column.fraction * row.GetWidth() + column.length;
}

// Storage keys of the open menu, apart from the IDs of the window's items, which are seeded with the window's ID.
const ImGuiID kPopupKey = ImHashStr("row_menu_popup");
const ImGuiID kFractionKey = ImHashStr("row_menu_column_fraction");
const ImGuiID kLengthKey = ImHashStr("row_menu_column_length");
const ImGuiID kOffsetXKey = ImHashStr("row_menu_offset_x");
const ImGuiID kOffsetYKey = ImHashStr("row_menu_offset_y");

} // namespace

RowPoint rowPointAt(ImVec2 at, const ImRect& row, std::span<const RowColumnStart> columns) {
  RowColumnStart holder;
  float holderLeft = row.Min.x;
  for (const RowColumnStart& column : columns) {
    const float left = columnLeft(column, row);
    if (left <= at.x && left > holderLeft) {
      holder = column;
      holderLeft = left;
    }
  }
  return RowPoint{holder, ImVec2(at.x - columnLeft(holder, row), at.y - row.Min.y)};
}

ImVec2 rowPointOnScreen(const RowPoint& point, const ImRect& row) {
  return ImVec2(columnLeft(point.column, row) + point.offset.x, row.Min.y + point.offset.y);
}

ImVec2 menuPositionAt(ImVec2 point, ImVec2 size, const ImRect& allowed) {
  // A popup opens at a whole pixel; the nearest one takes up what the row's arithmetic adds to such a point.
  point = ImFloor(ImVec2(point.x + 0.5f, point.y + 0.5f));
  // The same call, with the same square to keep clear, that Dear ImGui makes for a popup in the frame it appears;
  // no direction is carried over, as a fresh popup has none.
  const ImRect avoid(point.x - 1.0f, point.y - 1.0f, point.x + 1.0f, point.y + 1.0f);
  ImGuiDir direction = ImGuiDir_None;
  return ImGui::FindBestWindowPosForPopupEx(point, size, &direction, allowed, avoid, ImGuiPopupPositionPolicy_Default);
}

void keepOpenRowMenu(ImGuiStorage& storage, const OpenRowMenu& menu) {
  storage.SetInt(kPopupKey, static_cast<int>(menu.popup));
  storage.SetFloat(kFractionKey, menu.anchor.column.fraction);
  storage.SetFloat(kLengthKey, menu.anchor.column.length);
  storage.SetFloat(kOffsetXKey, menu.anchor.offset.x);
  storage.SetFloat(kOffsetYKey, menu.anchor.offset.y);
}

OpenRowMenu openRowMenu(const ImGuiStorage& storage) {
  return OpenRowMenu{static_cast<ImGuiID>(storage.GetInt(kPopupKey)),
                     RowPoint{RowColumnStart{storage.GetFloat(kFractionKey), storage.GetFloat(kLengthKey)},
                              ImVec2(storage.GetFloat(kOffsetXKey), storage.GetFloat(kOffsetYKey))}};
}

} // namespace zarn
