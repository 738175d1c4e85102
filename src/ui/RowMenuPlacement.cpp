#include "ui/RowMenuPlacement.h"

namespace zarn {
namespace {

float rowColumnLeft(const RowColumnStart& column, const ImRect& row) {
  return row.Min.x + column.fraction * row.GetWidth() + column.length;
}

// Storage keys of the open menu, apart from the IDs of the window's items, which are seeded with the window's ID.
const ImGuiID kRowMenuPopupKey = ImHashStr("row_menu_popup");
const ImGuiID kRowMenuFractionKey = ImHashStr("row_menu_column_fraction");
const ImGuiID kRowMenuLengthKey = ImHashStr("row_menu_column_length");
const ImGuiID kRowMenuOffsetXKey = ImHashStr("row_menu_offset_x");
const ImGuiID kRowMenuOffsetYKey = ImHashStr("row_menu_offset_y");

} // namespace

RowPoint rowPointAt(ImVec2 at, const ImRect& row, std::span<const RowColumnStart> columns) {
  RowColumnStart holder;
  float holderLeft = row.Min.x;
  for (const RowColumnStart& column : columns) {
    const float left = rowColumnLeft(column, row);
    if (left <= at.x && left > holderLeft) {
      holder = column;
      holderLeft = left;
    }
  }
  return RowPoint{holder, ImVec2(at.x - rowColumnLeft(holder, row), at.y - row.Min.y)};
}

ImVec2 rowPointOnScreen(const RowPoint& point, const ImRect& row) {
  return ImVec2(rowColumnLeft(point.column, row) + point.offset.x, row.Min.y + point.offset.y);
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
  storage.SetInt(kRowMenuPopupKey, static_cast<int>(menu.popup));
  storage.SetFloat(kRowMenuFractionKey, menu.anchor.column.fraction);
  storage.SetFloat(kRowMenuLengthKey, menu.anchor.column.length);
  storage.SetFloat(kRowMenuOffsetXKey, menu.anchor.offset.x);
  storage.SetFloat(kRowMenuOffsetYKey, menu.anchor.offset.y);
}

OpenRowMenu openRowMenu(const ImGuiStorage& storage) {
  const RowColumnStart column{storage.GetFloat(kRowMenuFractionKey), storage.GetFloat(kRowMenuLengthKey)};
  const ImVec2 offset(storage.GetFloat(kRowMenuOffsetXKey), storage.GetFloat(kRowMenuOffsetYKey));
  return OpenRowMenu{static_cast<ImGuiID>(storage.GetInt(kRowMenuPopupKey)), RowPoint{column, offset}};
}

} // namespace zarn
