#pragma once

#include <string>

// Handing addresses and folders to the desktop. Programs are started detached with an argument vector, never
// through a shell; their outcome is not reported.
namespace zarn {

/// Opens `file` with the desktop's handler; `parameters` (may be empty) goes along as one more argument.
void shellOpen(const std::string& file, const std::string& parameters);

/// Opens a web address in the user's browser. An empty address does nothing.
void openUrl(const std::string& address);

/// Creates the folder when missing, then opens it in the file manager. An empty text does nothing.
void openFolder(const std::string& folder);

} // namespace zarn
