/*
 * Draws the Installs page: one card with the installed editor's version and location, the
 * manager's status message, a status badge, and a bottom row holding the one action that fits the
 * manager's state. The version and the location come from the outside watch. Each frame the page
 * copies the watch's last view into `outsideView`, then points the watch at the version file, the
 * editor folders and the launcher's folder. The manager's state, message and byte counts are read
 * once per frame, so the badge and the action row always show the same state.
 */
#include "platform/constants.h"
#include "ui/InstallPanels.h"
#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"
#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"

#include <optional>
#include <string>

namespace zarn {
namespace {

constexpr const char* kInstallsTitle = "Installs";
constexpr const char* kEditorTitle = "ZARN Editor";
constexpr const char* kVersionTitlePrefix = "ZARN ";
constexpr const char* kLocationPrefix = "Location: ";
constexpr const char* kNoInstallation = "No editor installation found.";
constexpr const char* kChannelPrefix = "Channel: Stable - ";
constexpr const char* kCheckingText = "Checking...";
constexpr const char* kInstallingText = "Installing...";

constexpr ImU32 kTitleColour = 0xFFF5F5F5;
constexpr ImU32 kDriveIconColour = 0xFFC8C8C8;
constexpr ImU32 kLocationColour = 0xFFA0A0A0;
constexpr ImU32 kNoInstallationColour = 0xFF3CA0EF;
constexpr ImU32 kMessageColour = 0xFF828282;
constexpr ImU32 kBusyTextColour = 0xFFB4B4B4;

constexpr float kCardTop = 64.0f;
constexpr float kCardHeight = 148.0f;
constexpr float kCardMargin = 24.0f;
constexpr float kTextLeft = 54.0f;
constexpr float kActionRowFromBottom = 44.0f;
constexpr float kActionHeight = 30.0f;
constexpr float kActionFontSize = 13.0f;

// The three busy states share the Busy colour; Idle, and any unlisted value, gives a neutral
// "Idle" badge.
StatusBadge badgeFor(EditorUpdateState state) {
  switch (state) {
  case EditorUpdateState::Checking:
    return {"Checking", UiThemeBadgeStatus::Busy};
  case EditorUpdateState::Downloading:
    return {"Downloading", UiThemeBadgeStatus::Busy};
  case EditorUpdateState::Installing:
    return {"Installing", UiThemeBadgeStatus::Busy};
  case EditorUpdateState::Installed:
    return {"Installed", UiThemeBadgeStatus::Success};
  case EditorUpdateState::InstalledOffline:
    return {"Installed (offline)", UiThemeBadgeStatus::Neutral};
  case EditorUpdateState::Failed:
    return {"Failed", UiThemeBadgeStatus::Error};
  case EditorUpdateState::Idle:
    break;
  }
  return {"Idle", UiThemeBadgeStatus::Neutral};
}

} // namespace

void LauncherApp::drawInstallsPage() {
  // The version and the executable come from the outside watch's last answer, which the page asks for.
  outsideView = outsideWatch.view();
  // Only the version file and the editor locations are named; sizedFiles keeps its default, so
  // this page asks for no package sizes.
  outsideWatch.watch({.versionFile = updateManager->versionFilePath(),
                      .editorFolders = editorFolders(),
                      .editorNearFolder = launcherFolder});
  const ImRect page = drawPageFrame(kInstallsTitle);
  ImDrawList* drawList = ImGui::GetWindowDrawList();

  // The card; (cx, cy) is its top-left corner and cr its right edge.
  const ImRect card(ImVec2(page.Min.x + uiThemePx(kCardMargin), page.Min.y + uiThemePx(kCardTop)),
                    ImVec2(page.Max.x - uiThemePx(kCardMargin), page.Min.y + uiThemePx(kCardTop + kCardHeight)));
  drawInstallPanel(drawList, card);
  const float cx = card.Min.x;
  const float cy = card.Min.y;
  const float cr = card.Max.x;

  const std::string& version = outsideView.installedVersion;
  // Until a version is known the title is the plain product name; version "2.1" would give "ZARN
  // 2.1".
  const std::string title = version.empty() ? kEditorTitle : kVersionTitlePrefix + version;
  drawDriveIcon(drawList, ImVec2(cx + uiThemePx(20), cy + uiThemePx(22)), uiThemePx(22), kDriveIconColour);
  drawPanelText(drawList, 16, ImVec2(cx + uiThemePx(kTextLeft), cy + uiThemePx(16)), kTitleColour, uiThemeText(title));

  // One reading of the manager for the whole frame.
  const EditorUpdateState state = updateManager->state();
  const std::string message = updateManager->statusMessage();
  const std::uint64_t downloaded = updateManager->downloadedBytes();
  const std::uint64_t total = updateManager->totalBytes();

  // The badge ends 20 before the card's right edge.
  const StatusBadge badge = badgeFor(state);
  uiThemeBadge("install_badge", drawList,
               ImVec2(cr - uiThemePx(20) - uiThemeBadgeWidth(badge.text), cy + uiThemePx(16)), badge.text,
               badge.status);

  // Before the first answer the location line stays empty rather than claim that there is no editor.
  const std::optional<std::string>& executable = outsideView.editorExecutable;
  const ImVec2 locationAt(cx + uiThemePx(kTextLeft), cy + uiThemePx(44));
  // An empty string is the watch's answer that it found no executable; any other answer is drawn
  // as a path.
  if (executable && executable->empty()) {
    drawPanelText(drawList, 12, locationAt, kNoInstallationColour, kNoInstallation);
  } else if (executable) {
    drawPanelText(drawList, 12, locationAt, kLocationColour, kLocationPrefix + std::string(uiThemePathText(*executable)));
  }
  // A non-empty status message takes the place of the channel line.
  drawPanelText(drawList, 12, ImVec2(cx + uiThemePx(kTextLeft), cy + uiThemePx(66)), kMessageColour,
                message.empty() ? std::string(kChannelPrefix) + kDefaultPlatformLabel : uiThemeText(message));

  // The one action that fits the state.
  const float a = cy + uiThemePx(kCardHeight - kActionRowFromBottom);
  switch (state) {
  case EditorUpdateState::Downloading: {
    // The bar stops 160 before the card's right edge, leaving room for the 136-wide Cancel button
    // placed 152 before it.
    const ImRect bar(ImVec2(cx + uiThemePx(kTextLeft), a + uiThemePx(4)),
                     ImVec2(cr - uiThemePx(160), a + uiThemePx(12)));
    drawDownloadProgress(drawList, bar, ImVec2(cx + uiThemePx(kTextLeft), a + uiThemePx(16)), downloaded, total);
    if (secondaryButton("Cancel download", ImVec2(cr - uiThemePx(152), a),
                        ImVec2(uiThemePx(136), uiThemePx(kActionHeight)), kActionFontSize)) {
      updateManager->requestCancel();
    }
    break;
  }
  case EditorUpdateState::Checking:
  case EditorUpdateState::Installing:
    // Neither a check nor an installation can be cancelled from here: a spinner and no button.
    installsSpinnerClock += ImGui::GetIO().DeltaTime;
    uiThemeSpinner(drawList, ImVec2(cr - uiThemePx(130), a + uiThemePx(15)), uiThemePx(12), installsSpinnerClock,
                   uiThemeMutedForeground());
    drawPanelText(drawList, 12, ImVec2(cr - uiThemePx(106), a + uiThemePx(8)), kBusyTextColour,
                  state == EditorUpdateState::Checking ? kCheckingText : kInstallingText);
    break;
  case EditorUpdateState::Failed:
    if (secondaryButton("Retry", ImVec2(cr - uiThemePx(110), a), ImVec2(uiThemePx(94), uiThemePx(kActionHeight)),
                        kActionFontSize)) {
      // Retry starts a fresh check, the same call as the default button.
      updateManager->checkForUpdates();
    }
    break;
  // Idle, Installed, InstalledOffline and any other state offer a check.
  default:
    if (secondaryButton("Check for updates", ImVec2(cr - uiThemePx(160), a),
                        ImVec2(uiThemePx(144), uiThemePx(kActionHeight)), kActionFontSize)) {
      updateManager->checkForUpdates();
    }
    break;
  }
}

} // namespace zarn
