#pragma once

#include <string>

// Finding, starting and detecting the editor's process.
namespace zarn {

/// The editor executable in "editor/", "bin/" or the folder itself, the first regular file wins; "" when none.
std::string findEditorExecutableIn(const std::string& folder);

/// True when a live process with the editor's executable name exists (letter case ignored).
bool isEditorRunning();

/// Starts the editor detached on `argument` in `workingFolder`. On failure returns false and sets `error`.
bool launchEditor(const std::string& executable, const std::string& argument, const std::string& workingFolder,
                  std::string& error);

/// `argument` quoted for a command line the way the platform's argument parser reads it back.
std::string quoteCommandLineArgument(const std::string& argument);

} // namespace zarn
