#pragma once

#include <string>
#include <vector>

// Finding, starting and detecting the editor's process.
namespace zarn {

/// The editor executable in "editor/", "bin/" or the folder itself, the first regular file wins (symbolic links
/// followed); "" when none.
std::string findEditorExecutableIn(const std::string& folder);

/// The first editor that `findEditorExecutableIn` finds in `folder`, its parent or its parent's parent; a folder
/// at the file-system root is its own parent. "" when none.
std::string findEditorExecutableNear(const std::string& folder);

/// The first editor found in `folders` in their order (`findEditorExecutableIn`), else near `nearFolder`
/// (`findEditorExecutableNear`); "" when none.
std::string findEditorExecutableAmong(const std::vector<std::string>& folders, const std::string& nearFolder);

/// True when a live process with the editor's executable name exists (letter case ignored), whoever started it.
bool isEditorRunning();

/// Starts the editor detached on `argument` (left out when empty) in `workingFolder` (empty: the launcher's
/// current folder). The launcher keeps no handle and does not wait. On failure returns false and sets `error`
/// to a text for the user; on success `error` is left as it was.
bool launchEditor(const std::string& executable, const std::string& argument, const std::string& workingFolder,
                  std::string& error);

/// `argument` in double quotes, escaped the way a Windows program splits its command line back into arguments.
std::string quoteCommandLineArgument(const std::string& argument);

} // namespace zarn
