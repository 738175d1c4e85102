#pragma once

#include "editor/EditorUpdateManager.h"
#include "platform/folders.h"
#include "signin/OAuthEndpoints.h"
#include "signin/SignInManager.h"
#include "state/LauncherConfig.h"
#include "state/LauncherSettings.h"
#include "ui/OutsideWatch.h"
#include "ui/ProjectTable.h"
#include "ui/host/UiHost.h"
#include "ui/host/WindowWake.h"

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarn {

enum class LauncherPage : std::int32_t {
  Projects = 0,
  Installs = 1,
  Downloads = 2,
};

/// Where the application finds its files and services. The defaults are the real ones; tests point them at a
/// temporary folder and a local sign-in provider.
struct LauncherAppOptions {
  /// The folder of the configuration file and the welcome picture; "" when it cannot be determined.
  std::string launcherFolder = launcherDirectory();
  OAuthEndpoints signInEndpoints;
};

/// The welcome picture as the renderer holds it.
struct ShowcaseTexture {
  ImTextureID id{};
  int width = 0;
  int height = 0;
};

/// The one application object: owns the configuration, the settings, the sign-in and update managers and every
/// piece of UI state, and draws the whole window once per frame. UI thread only; built before the window exists
/// and destroyed after it is gone.
class LauncherApp {
public:
  LauncherApp();
  explicit LauncherApp(LauncherAppOptions options);
  ~LauncherApp();
  LauncherApp(const LauncherApp&) = delete;
  LauncherApp& operator=(const LauncherApp&) = delete;

  /// Takes over background results, chooses the screen, draws it and the modals. Between the host's begin and
  /// present calls.
  void drawFrame();
  /// The sidebar and a page rather than the welcome or not-configured screen.
  bool showsMainLayout() const;
  void drawMainLayout();

  /// Opening a project: the click on a row, the editor start, the wait for an installation and the choice of
  /// the editor executable.
  void openProject(std::int32_t index);
  bool openProjectInEditor(const std::string& path, std::string& error);
  void continuePendingOpen();
  std::string findEditorExecutable() const;
  /// Where the editor is looked for before the launcher's own folder, in order.
  std::vector<std::string> editorFolders() const;
  void addProjectFromDisk();

  void drawModals();
  void openNewProjectModal();
  void createProject();
  void drawProjectsPage();
  void drawProjectRow(std::int32_t rowNumber, const std::vector<std::int32_t>& visibleRows);
  /// Hands the outside watch the rows the Projects page drew and the version their editor column shows.
  void watchProjectsInView();
  void drawInstallsPage();
  void drawDownloadsPage();
  void drawDownloadRow(std::int32_t index);
  void drawWelcomeScreen();
  void drawNotConfiguredScreen();
  void loadShowcaseImage();
  void drawSidebar();
  /// Lets `host`'s window rest until the managers or the outside watch publish something.
  void connectWindow(UiHost& host);

  /// Woken by the managers' and the outside watch's threads; declared first, so that it outlives them.
  WindowWake windowWake;
  /// Looks at the project folders and the editor that the page on screen shows; the pages hand it what is in view.
  OutsideWatch outsideWatch{[this] { windowWake.request(); }};
  std::unique_ptr<LauncherConfig> config;
  std::unique_ptr<LauncherSettings> settings;
  /// Both managers exist exactly when the configuration is usable.
  std::unique_ptr<SignInManager> signIn;
  std::unique_ptr<EditorUpdateManager> updateManager;
  LauncherPage currentPage = LauncherPage::Projects;
  bool updateCheckStarted = false;
  bool autoSignInTried = false;
  char searchText[128] = {};
  bool favoritesFirst = false;
  ProjectSortColumn sortColumn = ProjectSortColumn::None;
  bool sortAscending = true;
  bool newProjectRequested = false;
  char newProjectName[160] = {};
  char newProjectLocation[1024] = {};
  std::string newProjectError;
  bool openErrorRequested = false;
  std::string openErrorText;
  std::string pendingOpenPath;
  std::string statusBanner;
  std::int64_t lastLaunchTime = 0;
  std::unique_ptr<ShowcaseTexture> showcaseTexture;
  bool showcaseLoadTried = false;
  /// The outside watch's answer that the page on screen draws from, taken as the page begins.
  OutsideView outsideView;
  /// The projects of the rows drawn in this frame, for the outside watch.
  std::vector<std::string> projectPathsInView;
  /// The update manager's state as the last frame saw it: a change may have put another editor on disk.
  EditorUpdateState seenUpdateState = EditorUpdateState::Idle;

  /// The folder the configuration and the welcome picture were looked up in.
  const std::string launcherFolder;
  /// Seconds the welcome screen has been shown in this run; drives its spinner.
  float welcomeClock = 0.0f;
  /// Seconds the Installs page's spinner has been shown in this run; stands still while no check or installation
  /// is shown.
  float installsSpinnerClock = 0.0f;
};

} // namespace zarn
