#include "ui/LauncherApp.h"

#include "platform/file_writing.h"
#include "platform/folders.h"
#include "ui/ProjectActions.h"
#include "ui/ProjectFile.h"
#include "ui/TextField.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr const char* kDefaultProjectsFolder = "ZARN Projects";
constexpr const char* kTemporarySuffix = ".tmp";

constexpr const char* kEnterName = "Enter a project name.";
constexpr const char* kForbiddenName = "The project name contains characters that are not allowed.";
constexpr const char* kChooseLocation = "Choose a location for the project.";
constexpr const char* kFolderNotEmpty = "That folder already exists and is not empty.";
constexpr const char* kCannotCreateFolder = "Could not create the project folder.";
constexpr const char* kCannotCreateFile = "Could not create the .telvorproj project file.";
constexpr const char* kCannotSaveFile = "Could not save the .telvorproj project file.";

/// True when nothing is at `folder`, or an empty folder (or an empty file) is. A test that fails counts as not
/// empty, so that nothing of the user's is ever written into.
bool isFreeForProject(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(fs::status(folder, ec))) return true;
  const bool empty = fs::is_empty(folder, ec);
  return !ec && empty;
}

/// Writes the project file through its ".tmp" sibling; "" on success, else the message for the user.
std::string writeProjectFile(const fs::path& file, const std::string& name) {
  const std::string temporary = file.string() + kTemporarySuffix;
  switch (writeWholeFileToDisk(temporary, projectFileText(name))) {
  case FileWriteResult::Written:
    break;
  case FileWriteResult::NotOpened:
    return kCannotCreateFile;
  case FileWriteResult::NotWritten: {
    // A cut-short file must never become the project file, and its remains would block the next attempt.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return kCannotSaveFile;
  }
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  return ec ? kCannotSaveFile : "";
}

} // namespace

void LauncherApp::openNewProjectModal() {
  newProjectRequested = true;
  newProjectName[0] = '\0';
  std::string location = settings->defaultLocation();
  if (location.empty()) {
    const std::string documents = documentsDirectory();
    location = documents.empty() ? kDefaultProjectsFolder : (fs::path(documents) / kDefaultProjectsFolder).string();
  }
  copyIntoField(newProjectLocation, location);
  newProjectError.clear();
}

void LauncherApp::createProject() {
  newProjectError.clear();
  const std::string name = projectNameFromField(newProjectName);
  if (name.empty()) {
    newProjectError = kEnterName;
    return;
  }
  if (isForbiddenProjectName(name)) {
    newProjectError = kForbiddenName;
    return;
  }
  const std::string location = newProjectLocation;
  if (location.empty()) {
    newProjectError = kChooseLocation;
    return;
  }
  const fs::path folder = fs::path(location) / name;
  if (!isFreeForProject(folder)) {
    newProjectError = kFolderNotEmpty;
    return;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    newProjectError = kCannotCreateFolder;
    return;
  }
  const fs::path file = folder / (name + kProjectFileExtension);
  newProjectError = writeProjectFile(file, name);
  if (!newProjectError.empty()) return;

  ProjectRecord record;
  record.name = name;
  record.path = file.string();
  record.lastOpened = currentTime();
  ProjectList projects = settings->projects();
  projects.insert(projects.begin(), record);
  settings->setProjects(projects);
  settings->setLastAddedLocation(location);
  if (settings->defaultLocation().empty()) settings->setDefaultLocation(location);
  settings->save();
  newProjectRequested = false;
  statusBanner.clear();
}

} // namespace zarn
