#pragma once

#include "state/LauncherSettings.h"

#include <cstdint>
#include <string>

// What opening, adding and creating a project share.
namespace zarn {

class LauncherApp;

/// Banner of a refused project action, and the error of an open that finds an editor running.
inline constexpr const char* kEditorAlreadyOpenText = "ZARN Editor is already open.";

/// Whole seconds since 1970 from the C library's 64-bit clock.
std::int64_t currentTime();

/// The already-open rule: an editor process runs, or the last launch attempt was `now` or one second before.
/// The process test comes first.
bool editorCountsAsOpen(std::int64_t now, std::int64_t lastLaunchTime);

/// The first record whose path equals `path` byte for byte; null when none.
ProjectRecord* findProjectByPath(ProjectList& projects, const std::string& path);

/// Orders `projects` by their last open, hands them to the settings and saves the settings.
void saveProjectsInOrder(LauncherSettings& settings, ProjectList projects);

/// Requests the "Cannot open project" modal with `error`; an empty error (the project waits for the editor
/// installation) requests nothing.
void reportOpenError(LauncherApp& app, const std::string& error);

} // namespace zarn
