/*
 * Opens a stored project in the editor or, when no editor executable is found, leaves it waiting
 * for an editor installation. openProject runs the guards and calls openProjectInEditor. Only on
 * success does it stamp the launch time and the record's last open, and then save the reordered
 * list. pendingOpenPath, lastLaunchTime and statusBanner carry the state between clicks and the
 * page.
 */
#include "ui/LauncherApp.h"

#include "editor/EditorProcess.h"
#include "editor/UpdateText.h"
#include "platform/folders.h"
#include "state/ProjectRecord.h"
#include "ui/ProjectActions.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kEditorFolderVariable = "TELVOR_DIR";
constexpr const char* kProjectGonePrefix = "The project no longer exists:\n";
constexpr const char* kNoAutomaticInstall =
    "ZARN Editor is not installed and automatic installation is not configured.";
constexpr const char* kInstallingBanner = "Installing ZARN Editor before opening this project\u2026";

} // namespace

void LauncherApp::openProject(std::int32_t index) {
  // A copy: the record is changed in it and saved only after a successful open, so a failed open
  // leaves the settings as they were.
  ProjectList projects = settings->projects();
  if (index < 0 || static_cast<std::size_t>(index) >= projects.size()) return;
  // One project waits for the installation at a time; the Installs page shows how far it got.
  if (!pendingOpenPath.empty()) {
    currentPage = LauncherPage::Installs;
    return;
  }
  // One reading serves the already-open test, the launch time and the record's last open, so all
  // three agree.
  const std::int64_t now = currentTime();
  if (editorCountsAsOpen(now, lastLaunchTime)) {
    statusBanner = kEditorAlreadyOpenText;
    return;
  }

  ProjectRecord& record = projects[static_cast<std::size_t>(index)];
  std::string error;
  if (!openProjectInEditor(record.path, error)) {
    reportOpenError(*this, error);
    return;
  }
  lastLaunchTime = now;
  record.lastOpened = now;
  saveProjectsInOrder(*settings, projects);
  statusBanner.clear();
}

bool LauncherApp::openProjectInEditor(const std::string& path, std::string& error) {
  if (isEditorRunning()) {
    error = kEditorAlreadyOpenText;
    return false;
  }

  const std::string executable = findEditorExecutable();
  if (!executable.empty()) {
    std::error_code ec;
    const fs::file_status status = fs::status(projectLocation(path), ec);
    // A status that cannot be read counts as a missing project, the same as a path that is not
    // there.
    if (ec || !fs::exists(status)) {
      error = kProjectGonePrefix + path;
      return false;
    }
    const std::string workingFolder = fs::path(executable).parent_path().string();
    // Recorded before the start, so that a failed start still holds off a second click.
    lastLaunchTime = currentTime();
    return launchEditor(executable, path, workingFolder, error);
  }

  // The Installs page is shown whether or not an installation can start.
  currentPage = LauncherPage::Installs;
  if (!updateManager || !isUpdateServerConfigured(config->editorUpdateManifestUrl)) {
    error = kNoAutomaticInstall;
    return false;
  }
  // From here on, openProject sends every open to the Installs page until pendingOpenPath is
  // emptied again.
  pendingOpenPath = path;
  const EditorUpdateState state = updateManager->state();
  // A running check, download or installation is the one the project waits for.
  if (state == EditorUpdateState::Idle || state == EditorUpdateState::Failed) {
    updateManager->checkForUpdates();
  }
  statusBanner = kInstallingBanner;
  // False with an empty error, so reportOpenError requests no modal and openProject records no
  // launch.
  return false;
}

std::vector<std::string> LauncherApp::editorFolders() const {
  // The folders are handed over in this order: the environment variable, then the configured
  // install path, then the update manager's folder when there is a manager.
  std::vector<std::string> folders{environmentValue(kEditorFolderVariable), settings->installPath()};
  if (updateManager) folders.push_back(updateManager->installDirectory());
  return folders;
}

std::string LauncherApp::findEditorExecutable() const {
  return findEditorExecutableAmong(editorFolders(), launcherFolder);
}

} // namespace zarn
