#include "ProjectActionsFixture.h"

#include "state/LauncherSettings.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace fs = std::filesystem;

namespace zarn::test {

// FindWindowByName gives null for a window that was never begun, and Active marks a window begun
// in the latest frame.
bool popupShown(const char* name) {
  const ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window && window->Active;
}

void ProjectActionsFixture::SetUp() {
  environment.set("XDG_CONFIG_HOME", (temp / "config").string());
  environment.set("HOME", home().string());
  // Cleared so that a value from the outer environment cannot steer the editor search.
  environment.unset("TELVOR_DIR");
  environment.prependPath(programsFolder().string());
  fs::create_directories(launcherFolder());
  fs::create_directories(programsFolder());
  // The recording script also writes the output of pwd -P, which tests read back as the editor's
  // resolved working folder.
  writeScript(temp / "record-editor-run", recordingScriptLines(editorRecord(), "pwd -P"));
}

void ProjectActionsFixture::TearDown() {
  // The launcher is released here, before the fixture's temporary folder and environment members
  // are destroyed.
  app.reset();
}

void ProjectActionsFixture::writeConfiguration(const std::string& manifestUrl) {
  std::string json = "{\"google_client_id\": \"client\", \"google_client_secret\": \"secret\"";
  // Without a URL the key is left out entirely, so the launcher has no manifest address.
  if (!manifestUrl.empty()) json += ", \"editor_update_manifest_url\": \"" + manifestUrl + "\"";
  json += ", \"downloads_directory\": \"" + (temp / "downloads").string() + "\"}";
  writeFile(launcherFolder() / "launcher_config.json", json);
}

LauncherApp& ProjectActionsFixture::makeApp() {
  LauncherAppOptions options;
  options.launcherFolder = launcherFolder().string();
  app = std::make_unique<LauncherApp>(options);
  return *app;
}

std::string ProjectActionsFixture::stubEditorBody() const {
  // exec replaces the shell, so a process named editor exists only until the recording script
  // takes over.
  return "exec /bin/sh " + shellQuoted((temp / "record-editor-run").string()) + " \"$@\"\n";
}

fs::path ProjectActionsFixture::useStubEditorFromEnvironment() {
  const fs::path editor = temp / "telvor" / "bin" / "editor";
  writeScript(editor, stubEditorBody());
  environment.set("TELVOR_DIR", (temp / "telvor").string());
  return editor;
}

RecordedRun ProjectActionsFixture::editorRun() const {
  // If the record never appears, a default RecordedRun is returned, and its found is false.
  if (!waitForFile(editorRecord())) return {};
  return readRecordedRun(editorRecord());
}

ProjectRecord ProjectActionsFixture::makeProject(const std::string& name, std::int64_t lastOpened) const {
  const fs::path file = temp / "projects" / name / (name + ".telvorproj");
  writeFile(file, "project");
  ProjectRecord record;
  record.name = name;
  record.path = file.string();
  record.lastOpened = lastOpened;
  return record;
}

ProjectList ProjectActionsFixture::savedProjects() const {
  LauncherSettings saved(settingsFile().string());
  saved.load();
  return saved.projects();
}

} // namespace zarn::test
