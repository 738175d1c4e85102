#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>

// Pieces that the Installs card and the Downloads rows draw alike.
namespace zarn {

/// The rounded, outlined panel behind the Installs card and each Downloads row.
void drawInstallPanel(ImDrawList* drawList, const ImRect& rect);

/// A progress bar over `bar` (empty while the total is unknown) and, at `textAt`, the received size against the
/// declared one, "unknown" in place of a declared size of 0.
void drawDownloadProgress(ImDrawList* drawList, const ImRect& bar, ImVec2 textAt, std::uint64_t downloaded,
                          std::uint64_t total);

} // namespace zarn
