#pragma once

#include <string>
#include <string_view>

// The project file that a new project gets, and the rules for the name it is made from.
namespace zarn {

/// The name typed into the new-project modal without its trailing spaces; leading spaces and tabs stay.
std::string projectNameFromField(std::string_view typed);

/// True when `name` cannot name a project folder: it holds a character that a folder name cannot hold on every
/// system (" * / : < > ? \ |), or it is "." or "..", which name a folder that is already there.
bool isForbiddenProjectName(std::string_view name);

/// The whole project file for `name`: three lines, each ended with CR LF, no byte-order mark. The editor reads
/// it; the launcher only writes it.
std::string projectFileText(std::string_view name);

} // namespace zarn
