#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <span>

namespace zarn {

/// Where a column of a row starts: a fraction of the row's width plus a length.
struct RowColumnStart {
  float fraction = 0.0f;
  float length = 0.0f;
};

/// A point of a row held by the column it lies in, so that it moves with that column when the row changes width.
struct RowPoint {
  RowColumnStart column;
  /// From where the column starts on the row's top edge.
  ImVec2 offset;
};

/// The point `at` of `row`, held by the column of `columns` that starts last at or before it, or else by the
/// row's left edge.
RowPoint rowPointAt(ImVec2 at, const ImRect& row, std::span<const RowColumnStart> columns);

/// Where `point` lies in `row` as the row is laid out now.
ImVec2 rowPointOnScreen(const RowPoint& point, const ImRect& row);

/// Where a menu of `size` that hangs from `point` goes: where Dear ImGui puts a popup freshly opened there, so that
/// it stays inside `allowed`.
ImVec2 menuPositionAt(ImVec2 point, ImVec2 size, const ImRect& allowed);

/// The row menu that is open, kept in a window's Dear ImGui storage beside the popup itself.
struct OpenRowMenu {
  ImGuiID popup = 0;
  RowPoint anchor;
};

void keepOpenRowMenu(ImGuiStorage& storage, const OpenRowMenu& menu);
/// The menu last kept in `storage`; its popup may have closed since.
OpenRowMenu openRowMenu(const ImGuiStorage& storage);

} // namespace zarn
