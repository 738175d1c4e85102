#pragma once

#include "support/Executables.h"
#include "support/RecordingScript.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "ui/LauncherApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zarn::test {

/// Whether the window or popup `name` was drawn in the last frame of the current Dear ImGui context.
bool popupShown(const char* name);

/// A launcher two levels below a temporary folder (so the editor search near it stays inside), the user's home
/// and settings folders beside it, a folder for stand-in programs first on PATH and no TELVOR_DIR.
class ProjectActionsFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path launcherFolder() const { return temp / "a" / "b" / "launcher"; }
  std::filesystem::path programsFolder() const { return temp / "programs"; }
  std::filesystem::path home() const { return temp / "home"; }
  std::filesystem::path settingsFile() const { return temp / "config" / "TELVOR" / "Launcher.conf"; }
  /// Where the stand-in editor writes down how it was started.
  std::filesystem::path editorRecord() const { return temp / "editor-run"; }

  /// A usable "launcher_config.json"; with `manifestUrl` the editor can be installed automatically.
  void writeConfiguration(const std::string& manifestUrl = "");
  LauncherApp& makeApp();

  /// The body (after "#!/bin/sh") of a stand-in editor: it writes its arguments and its working folder into
  /// `editorRecord`. It hands over to a program of another name at once, so that it counts as a running editor
  /// only for an instant.
  std::string stubEditorBody() const;
  /// The stand-in editor as `folder`/bin/editor, with TELVOR_DIR naming `folder`; returns its path.
  std::filesystem::path useStubEditorFromEnvironment();
  /// Waits for the stand-in editor's record; `found` is false when none came.
  RecordedRun editorRun() const;

  /// A project folder with its project file under the temporary folder, as a record with `lastOpened`.
  ProjectRecord makeProject(const std::string& name, std::int64_t lastOpened) const;
  /// The records as the launcher saved them in "Launcher.conf".
  ProjectList savedProjects() const;

  TempDir temp;
  ScopedEnvironment environment;
  std::unique_ptr<LauncherApp> app;
};

} // namespace zarn::test
