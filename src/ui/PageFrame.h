#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace zarn {

/// Design width of the sidebar, left of every page.
inline constexpr float kSidebarWidth = 210.0f;

/// Fills the page area right of the sidebar and draws the page's title; returns the page's rectangle.
ImRect drawPageFrame(const char* title);

} // namespace zarn
