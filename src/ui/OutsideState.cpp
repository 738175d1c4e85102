#include "ui/OutsideState.h"

#include "state/ProjectRecord.h"
#include "ui/LauncherApp.h"

#include <filesystem>
#include <system_error>

namespace zarn {

bool projectFolderExists(const std::string& projectPath) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(projectLocation(projectPath), ec);
  return !ec && std::filesystem::exists(status);
}

void LauncherApp::connectWindow(UiHost& host) {
  host.connectWake(windowWake);
  host.outsideStateChanged = [this] { return outsideStateChanged(); };
}

bool LauncherApp::outsideStateChanged() {
  OutsideState now;
  for (const ProjectRecord& project : settings->projects()) {
    now.projectsPresent.push_back(projectFolderExists(project.path));
  }
  if (updateManager) now.installedVersion = updateManager->installedVersion();
  now.editorExecutable = findEditorExecutable();
  if (now == outsideState) return false;
  outsideState = std::move(now);
  return true;
}

} // namespace zarn
