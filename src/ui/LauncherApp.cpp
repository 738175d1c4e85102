/*
 * Owns the launcher's parts and draws every frame. The constructor loads the folder's
 * configuration and the user settings. Only when the launcher is configured does it create the
 * sign-in and update managers, whose change listeners wake the window; a stored refresh token
 * starts a session restore at once. Each frame first collects background results, then covers the
 * viewport with one undecorated window holding the main layout, the welcome screen or the
 * not-configured screen, and finally draws modals and the reveal. The frame code here either
 * checks the null managers or reaches them only under config->configured.
 */
#include "ui/LauncherApp.h"

#include "ui/host/UiTheme.h"

namespace zarn {
namespace {

// The "##" prefix keeps ImGui from showing the name as a label; the whole string still forms the
// window's ID.
constexpr const char* kWindowName = "##TelvorLauncher";
/// The full-window window is only a canvas: no decoration, no input of its own, never brought to the front
/// over the modals.
constexpr ImGuiWindowFlags kWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

constexpr ImDrawFlags kMainLayoutCorners = ImDrawFlags_RoundCornersBottomLeft;
constexpr ImDrawFlags kStandaloneCorners = ImDrawFlags_RoundCornersBottomLeft | ImDrawFlags_RoundCornersBottomRight;

} // namespace

LauncherApp::LauncherApp() : LauncherApp(LauncherAppOptions{}) {}

LauncherApp::LauncherApp(LauncherAppOptions options) : launcherFolder(options.launcherFolder) {
  config = std::make_unique<LauncherConfig>(LauncherConfig::loadFrom(launcherFolder));
  settings = std::make_unique<LauncherSettings>();
  // The result is ignored: a missing or unreadable file leaves the settings empty.
  settings->load();
  // Unconfigured: signIn and updateManager stay null.
  if (!config->configured) {
    return;
  }
  signIn = std::make_unique<SignInManager>(config->googleClientId, config->googleClientSecret, *settings,
                                           options.signInEndpoints);
  // The listeners only ask for a wake, so a change in either manager leads to a redraw.
  signIn->setChangeListener([this] { windowWake.request(); });
  EditorUpdateOptions updateOptions;
  updateOptions.launcherFolder = launcherFolder;
  updateManager = std::make_unique<EditorUpdateManager>(config->editorUpdateManifestUrl,
                                                        config->downloadsDirectory, updateOptions);
  updateManager->setChangeListener([this] { windowWake.request(); });
  // The flag stops drawFrame from restoring a second time.
  if (!settings->refreshToken().empty()) {
    autoSignInTried = true;
    signIn->restoreSession();
  }
}

// The texture goes first, while the host may still exist. signIn was given *settings at
// construction, so it is reset before settings.
LauncherApp::~LauncherApp() {
  if (showcaseTexture) {
    // Without a context the host is gone and took the texture with it.
    if (ImGui::GetCurrentContext()) {
      uiThemeReleaseTexture(showcaseTexture->id);
    }
    // The handle is dropped even when there was no context to release it through.
    showcaseTexture.reset();
  }
  updateManager.reset();
  signIn.reset();
  settings.reset();
  config.reset();
}

void LauncherApp::drawFrame() {
  // 1-3. Results of background work, then the one deferred session restore.
  if (signIn) {
    signIn->poll();
  }
  if (updateManager) {
    // Finished worker results are joined before a pending open continues and before the state is
    // read.
    updateManager->joinWorkerIfFinished();
    continuePendingOpen();
    // An installation that ended shows its version and executable now, not after the watch's pause.
    if (const EditorUpdateState state = updateManager->state(); state != seenUpdateState) {
      seenUpdateState = state;
      outsideWatch.lookNow();
    }
  }
  // Covers a token that appears after construction; once the flag is set, this branch makes no
  // more attempts.
  if (signIn && !autoSignInTried && signIn->state == SignInState::SignedOut &&
      !settings->refreshToken().empty()) {
    autoSignInTried = true;
    signIn->restoreSession();
  }

  // 4. One window over the whole viewport.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // A (0,0) pivot anchors the window's top-left corner to WorkPos.
  ImGui::SetNextWindowPos(viewport->WorkPos, ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(kWindowName, nullptr, kWindowFlags);
  // The zero padding and border only matter at Begin, so they are popped right after it and do not
  // reach child windows.
  ImGui::PopStyleVar(2);

  // 5-6. The screen over the rounded background.
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const ImVec2 position = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  const ImRect window(position, ImVec2(position.x + size.x, position.y + size.y));
  const bool mainLayout = showsMainLayout();
  drawList->AddRectFilled(window.Min, window.Max, uiThemeBackground(), uiThemeWindowRounding(),
                          mainLayout ? kMainLayoutCorners : kStandaloneCorners);
  if (mainLayout) {
    drawMainLayout();
  } else if (config->configured) {
    drawWelcomeScreen();
    // These screens show nothing from disk, so the watch is given an empty list.
    outsideWatch.watch({});
  } else {
    drawNotConfiguredScreen();
    outsideWatch.watch({});
  }

  // 7-9. Modals over every screen, then the reveal over everything.
  drawModals();
  uiThemeReveal(drawList, window);
  ImGui::End();
}

void LauncherApp::connectWindow(UiHost& host) {
  host.connectWake(windowWake);
}

bool LauncherApp::showsMainLayout() const {
  // The left side is checked first because signIn is null when the launcher is not configured.
  return config->configured && (signIn->state == SignInState::Restoring || signIn->state == SignInState::SignedIn);
}

void LauncherApp::drawMainLayout() {
  // The first frame of the main layout starts one check; the flag is set even when there is no
  // manager, so no later frame tries again.
  if (!updateCheckStarted) {
    updateCheckStarted = true;
    if (updateManager) {
      updateManager->checkForUpdates();
    }
  }
  drawSidebar();
  switch (currentPage) {
  case LauncherPage::Projects:
    drawProjectsPage();
    break;
  case LauncherPage::Installs:
    drawInstallsPage();
    break;
  // Downloads, and any page not listed above.
  default:
    drawDownloadsPage();
    break;
  }
}

} // namespace zarn
