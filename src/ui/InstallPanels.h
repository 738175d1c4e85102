#pragma once

#include "ui/host/UiTheme.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>
#include <string_view>

// Pieces that the Installs card and the Downloads rows draw alike.
namespace zarn {

/// What a state's badge says and how it is coloured.
struct StatusBadge {
  const char* text;
  UiThemeBadgeStatus status;
};

/// One line of `text` in the theme font of `fontSize`.
void drawPanelText(ImDrawList* drawList, float fontSize, ImVec2 at, ImU32 colour, std::string_view text);

/// The rounded, outlined panel behind the Installs card and each Downloads row.
void drawInstallPanel(ImDrawList* drawList, const ImRect& rect);

/// A progress bar over `bar` (empty while the total is unknown) and, at `textAt`, the received size against the
/// declared one, "unknown" in place of a declared size of 0.
void drawDownloadProgress(ImDrawList* drawList, const ImRect& bar, ImVec2 textAt, std::uint64_t downloaded,
                          std::uint64_t total);

} // namespace zarn
