#include "ui/LauncherApp.h"

#include "platform/folders.h"
#include "platform/pickers.h"
#include "ui/ProjectActions.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kPickerTitle = "Open ZARN Project";

/// The file name without its last extension; the whole file name when that leaves nothing.
std::string projectNameOf(const fs::path& picked) {
  const std::string stem = picked.stem().string();
  return stem.empty() ? picked.filename().string() : stem;
}

} // namespace

void LauncherApp::addProjectFromDisk() {
  if (editorCountsAsOpen(currentTime(), lastLaunchTime)) {
    statusBanner = kEditorAlreadyOpenText;
    return;
  }
  std::string startFolder = settings->lastAddedLocation();
  if (startFolder.empty()) startFolder = documentsDirectory();
  const std::string picked = browseForProjectFile(kPickerTitle, startFolder);
  if (picked.empty()) return;

  const fs::path normal = fs::path(picked).lexically_normal();
  const std::string path = normal.string();
  ProjectList projects = settings->projects();
  if (ProjectRecord* known = findProjectByPath(projects, path)) {
    known->lastOpened = currentTime();
    saveProjectsInOrder(*settings, projects);
  } else {
    ProjectRecord record;
    record.name = projectNameOf(fs::path(picked));
    record.path = path;
    record.lastOpened = currentTime();
    projects.insert(projects.begin(), record);
    settings->setProjects(projects);
    settings->setLastAddedLocation(normal.parent_path().string());
    settings->save();
    statusBanner.clear();
  }

  // The list is saved first, so the project stays known whatever the open does.
  std::string error;
  if (!openProjectInEditor(path, error)) reportOpenError(*this, error);
}

} // namespace zarn
