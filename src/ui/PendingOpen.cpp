#include "ui/LauncherApp.h"

#include "ui/ProjectActions.h"

namespace zarn {

namespace {

constexpr const char* kCouldNotInstall = "ZARN Editor could not be installed automatically.";

/// Ends the wait of the pending project with the "Cannot open project" modal.
void abandonPendingOpen(LauncherApp& app, const std::string& message) {
  app.pendingOpenPath.clear();
  app.statusBanner.clear();
  reportOpenError(app, message.empty() ? std::string(kCouldNotInstall) : message);
}

} // namespace

void LauncherApp::continuePendingOpen() {
  if (pendingOpenPath.empty() || !updateManager) return;
  switch (updateManager->state()) {
  case EditorUpdateState::Checking:
  case EditorUpdateState::Downloading:
  case EditorUpdateState::Installing:
    return;
  case EditorUpdateState::Idle:
    // The check found neither an update server nor an editor; nothing else would ever end the wait.
  case EditorUpdateState::Failed:
    abandonPendingOpen(*this, updateManager->statusMessage());
    return;
  case EditorUpdateState::Installed:
  case EditorUpdateState::InstalledOffline:
    break;
  }

  const std::string path = std::move(pendingOpenPath);
  pendingOpenPath.clear();
  // However the open below ends, nothing waits for the installation any more.
  statusBanner.clear();
  std::string error;
  if (openProjectInEditor(path, error)) {
    const std::int64_t now = currentTime();
    ProjectList projects = settings->projects();
    if (ProjectRecord* record = findProjectByPath(projects, path)) record->lastOpened = now;
    saveProjectsInOrder(*settings, projects);
    return;
  }
  if (error.empty()) {
    // The installation ended, yet no editor executable is found: waiting again would wait in every frame for an
    // installation that has already happened.
    abandonPendingOpen(*this, kCouldNotInstall);
    return;
  }
  reportOpenError(*this, error);
}

} // namespace zarn
