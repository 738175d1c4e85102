#pragma once

#include <string>

// Modal file dialogs. They block the calling (UI) thread until the user answers.
namespace zarn {

/// The folder the user chose, or "" on cancel, failure or when no dialog program exists.
std::string browseForFolder(const std::string& title, const std::string& currentFolder);

/// The ".telvorproj" file the user chose, starting in `startFolder` (may be empty), or "".
std::string browseForProjectFile(const std::string& title, const std::string& startFolder);

} // namespace zarn
