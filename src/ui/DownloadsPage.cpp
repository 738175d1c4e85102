/*
 * Draws the Downloads page: a button that opens the downloads folder, then one panel row for each
 * package the update manager lists. Each row shows the version and a status badge. A package still
 * downloading gets a progress bar and Cancel; any other package gets its size and path with Show
 * and Delete, plus Retry when it failed. The page and every row each take their own copy of the
 * manager's list. Sizes come from the outside watch: each frame the page copies the watch's last
 * view into `outsideView` and gives it the paths to measure for later frames.
 */
#include "platform/formatting.h"
#include "platform/shell.h"
#include "ui/InstallPanels.h"
#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"
#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zarn {
namespace {

constexpr const char* kPageTitle = "Downloads";
constexpr const char* kEmptyText = "No package downloads in this session. Downloaded packages stay on disk and are "
                                   "reused when the same version is requested again.";
constexpr const char* kHeadingPrefix = "ZARN Editor ";
constexpr const char* kRemovedFromDisk = "removed from disk";

constexpr ImU32 kEmptyTextColour = 0xFF8C8C8C;
constexpr ImU32 kHeadingColour = 0xFFEBEBEB;
constexpr ImU32 kFileInfoColour = 0xFF969696;

constexpr float kPageMargin = 24.0f;
constexpr float kRowHeight = 64.0f;
constexpr float kRowGap = 6.0f;
constexpr float kButtonHeight = 32.0f;
constexpr float kButtonFontSize = 13.0f;
constexpr float kDetailLeft = 120.0f;

// Downloading, and any value outside the listed cases, falls through to the busy "Downloading"
// badge.
StatusBadge badgeFor(DownloadStatus status) {
  switch (status) {
  case DownloadStatus::Downloaded:
    return {"Downloaded", UiThemeBadgeStatus::Neutral};
  case DownloadStatus::Installing:
    return {"Installing", UiThemeBadgeStatus::Busy};
  case DownloadStatus::Installed:
    return {"Installed", UiThemeBadgeStatus::Success};
  case DownloadStatus::Failed:
    return {"Failed", UiThemeBadgeStatus::Error};
  case DownloadStatus::Downloading:
    break;
  }
  return {"Downloading", UiThemeBadgeStatus::Busy};
}

/// The package's size, or that it is gone, as the outside watch last saw it, then its path as drawn; only the path
/// until the watch has looked.
std::string fileInfo(const std::string& filePath, const OutsideView& view) {
  // The raw path is the lookup key, while the text shows its themed form. A measured file reads as
  // the formatted size, " - ", then the path. A file the watch found absent (an empty optional)
  // reads "removed from disk - " and the path.
  const std::string path(uiThemePathText(filePath));
  const auto found = view.fileSizes.find(filePath);
  if (found == view.fileSizes.end()) return path;
  const std::optional<std::uintmax_t>& size = found->second;
  return (size ? formatByteSize(static_cast<std::int64_t>(*size)) : std::string(kRemovedFromDisk)) + " - " + path;
}

// An empty list when there is no manager, as when the launcher is not configured, so callers need
// no null check.
std::vector<DownloadEntry> downloadsOf(const EditorUpdateManager* manager) {
  return manager ? manager->downloads() : std::vector<DownloadEntry>{};
}

} // namespace

void LauncherApp::drawDownloadsPage() {
  const ImRect page = drawPageFrame(kPageTitle);
  ImDrawList* drawList = ImGui::GetWindowDrawList();

  // Right-aligned: the button's left edge sits its 190 width plus the page margin in from the
  // page's right edge.
  if (secondaryButton("Open downloads folder",
                      ImVec2(page.Max.x - uiThemePx(kPageMargin) - uiThemePx(190), page.Min.y + uiThemePx(16)),
                      ImVec2(uiThemePx(190), uiThemePx(32)), kButtonFontSize)) {
    openFolder(config->downloadsDirectory);
  }
  // The content starts below the button row: the button's 16 offset plus 48.
  const float contentTop = page.Min.y + uiThemePx(16) + uiThemePx(48);

  const std::vector<DownloadEntry> downloads = downloadsOf(updateManager.get());
  // The rows draw the packages' sizes from the outside watch's last answer.
  outsideView = outsideWatch.view();
  OutsideWatchList watched;
  // Packages still downloading are left out, because their rows show progress instead of a size.
  for (const DownloadEntry& entry : downloads) {
    if (entry.status != DownloadStatus::Downloading) watched.sizedFiles.push_back(entry.filePath);
  }
  // The list is handed over before the empty check, so the watch gets it on every frame this page
  // draws, even when it is empty.
  outsideWatch.watch(watched);
  if (downloads.empty()) {
    drawPanelText(drawList, 12, ImVec2(page.Min.x + uiThemePx(kPageMargin), contentTop + uiThemePx(8)),
                  kEmptyTextColour, kEmptyText);
    return;
  }

  ImGui::SetCursorScreenPos(ImVec2(page.Min.x + uiThemePx(kPageMargin), contentTop));
  // The list spans the width between the two margins and runs from contentTop to 16 above the page
  // bottom.
  const ImVec2 listSize(page.GetWidth() - 2.0f * uiThemePx(kPageMargin),
                        page.Max.y - contentTop - uiThemePx(16));
  ImGui::BeginChild("##DownloadList", listSize, false, ImGuiWindowFlags_NoBackground);
  // The rows keep their own gap; the style's item spacing would add to it.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
  // Each row reads the list again: an index the worker's changes have taken away draws nothing.
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    // Only the index is passed; the row fetches the entry itself.
    drawDownloadRow(static_cast<std::int32_t>(i));
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

// Works from its own copy of the list, so an index that is negative or past the end returns before
// reserving any space.
void LauncherApp::drawDownloadRow(std::int32_t index) {
  const std::vector<DownloadEntry> downloads = downloadsOf(updateManager.get());
  if (index < 0 || static_cast<std::size_t>(index) >= downloads.size()) {
    return;
  }
  const DownloadEntry& entry = downloads[static_cast<std::size_t>(index)];

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float x = origin.x;
  const float y = origin.y;
  const float w = ImGui::GetContentRegionAvail().x;
  // Reserves the panel height plus the gap, so the next row's cursor lands kRowGap below this
  // panel. The panel and texts go straight onto the draw list and do not move the cursor.
  ImGui::ItemSize(ImVec2(w, uiThemePx(kRowHeight) + uiThemePx(kRowGap)));
  // Rows reuse the same button labels, so the index in the ID stack keeps each row's "Show",
  // "Delete" and "Cancel" buttons apart.
  ImGui::PushID(index);

  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawInstallPanel(drawList, ImRect(ImVec2(x, y), ImVec2(x + w, y + uiThemePx(kRowHeight))));
  const std::string heading = kHeadingPrefix + entry.version;
  drawPanelText(drawList, 14, ImVec2(x + uiThemePx(16), y + uiThemePx(12)), kHeadingColour, uiThemeText(heading));
  const StatusBadge badge = badgeFor(entry.status);
  uiThemeBadge("dl_badge", drawList, ImVec2(x + uiThemePx(16), y + uiThemePx(36)), badge.text, badge.status);

  if (entry.status == DownloadStatus::Downloading) {
    // The bar stops 130 before the row's right edge, leaving room for the 94-wide Cancel button
    // that starts 110 before it.
    const ImRect bar(ImVec2(x + uiThemePx(kDetailLeft), y + uiThemePx(24)),
                     ImVec2(x + w - uiThemePx(130), y + uiThemePx(32)));
    drawDownloadProgress(drawList, bar, ImVec2(x + uiThemePx(kDetailLeft), y + uiThemePx(38)),
                         entry.downloadedBytes, entry.totalBytes);
    if (secondaryButton("Cancel", ImVec2(x + w - uiThemePx(110), y + uiThemePx(16)),
                        ImVec2(uiThemePx(94), uiThemePx(kButtonHeight)), kButtonFontSize)) {
      updateManager->requestCancel();
    }
  } else {
    const std::string info = fileInfo(entry.filePath, outsideView);
    drawPanelText(drawList, 12, ImVec2(x + uiThemePx(kDetailLeft), y + uiThemePx(26)), kFileInfoColour, info);
    const ImVec2 buttonSize(uiThemePx(65), uiThemePx(kButtonHeight));
    // Retry passes nothing about this row; it starts the same check as the Installs page's
    // buttons.
    if (entry.status == DownloadStatus::Failed &&
        secondaryButton("Retry", ImVec2(x + w - uiThemePx(230), y + uiThemePx(16)),
                        ImVec2(uiThemePx(70), uiThemePx(kButtonHeight)), kButtonFontSize)) {
      updateManager->checkForUpdates();
    }
    if (secondaryButton("Show", ImVec2(x + w - uiThemePx(150), y + uiThemePx(16)), buttonSize, kButtonFontSize)) {
      // Opens the folder that holds the package, not the package file itself.
      openFolder(std::filesystem::path(entry.filePath).parent_path().string());
    }
    if (secondaryButton("Delete", ImVec2(x + w - uiThemePx(75), y + uiThemePx(16)), buttonSize, kButtonFontSize)) {
      // The index refers to this frame's copy of the list.
      updateManager->removeDownload(index);
    }
  }
  ImGui::PopID();
}

} // namespace zarn
