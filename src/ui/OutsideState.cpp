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
}

bool LauncherApp::outsideStateChanged() {
  // Only what the page on screen shows is looked at: each look costs file-system calls, once a second.
  OutsideState now;
  const bool projectsPage = showsMainLayout() && currentPage == LauncherPage::Projects;
  const bool installsPage = showsMainLayout() && currentPage == LauncherPage::Installs;
  if (projectsPage) {
    for (const ProjectRecord& project : settings->projects()) {
      now.projectsPresent.push_back(projectFolderExists(project.path));
    }
  }
  // The version names the installed editor on the Installs page and stands in for a project's own on the other.
  if ((projectsPage || installsPage) && updateManager) now.installedVersion = updateManager->installedVersion();
  if (installsPage) now.editorExecutable = findEditorExecutable();
  if (now == outsideState) return false;
  outsideState = std::move(now);
  return true;
}

} // namespace zarn
