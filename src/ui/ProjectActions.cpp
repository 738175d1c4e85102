/*
 * Small helpers shared by the project actions: the clock in whole seconds, the check whether the
 * editor counts as open, lookup of a project by path, saving projects sorted by last open, and
 * queuing the open-error modal.
 */
#include "ui/ProjectActions.h"

#include "editor/EditorProcess.h"
#include "ui/LauncherApp.h"

#include <algorithm>
#include <ctime>

namespace zarn {

std::int64_t currentTime() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

bool editorCountsAsOpen(std::int64_t now, std::int64_t lastLaunchTime) {
  // A launch at 100 counts as open at 101 even before isEditorRunning sees the process, but not at
  // 102.
  return isEditorRunning() || now - lastLaunchTime <= 1;
}

ProjectRecord* findProjectByPath(ProjectList& projects, const std::string& path) {
  const auto found =
      std::find_if(projects.begin(), projects.end(), [&](const ProjectRecord& record) { return record.path == path; });
  // The pointer points into the caller's vector and is invalid once that vector is resized.
  return found == projects.end() ? nullptr : &*found;
}

// The list is taken by value, so sorting never reorders the caller's copy.
void saveProjectsInOrder(LauncherSettings& settings, ProjectList projects) {
  sortProjectsByLastOpened(projects);
  settings.setProjects(projects);
  settings.save();
}

void reportOpenError(LauncherApp& app, const std::string& error) {
  if (error.empty()) return;
  app.openErrorText = error;
  app.openErrorRequested = true;
}

} // namespace zarn
