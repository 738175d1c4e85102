#include "ui/LauncherApp.h"

namespace zarn {

// The project actions are not built yet: nothing opens, adds or creates a project, and no project waits.
void LauncherApp::openProject(std::int32_t) {}
bool LauncherApp::openProjectInEditor(const std::string&, std::string&) { return false; }
void LauncherApp::continuePendingOpen() {}
std::string LauncherApp::findEditorExecutable() const { return {}; }
void LauncherApp::addProjectFromDisk() {}
void LauncherApp::openNewProjectModal() {}
void LauncherApp::createProject() {}

} // namespace zarn
