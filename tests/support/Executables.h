#pragma once

#include <filesystem>
#include <string>

namespace zarn::test {

/// Writes a shell script with the given body (after "#!/bin/sh") and makes it executable.
/// Tests use these as real stand-ins for xdg-open, zenity, kdialog and the editor.
void writeScript(const std::filesystem::path& path, const std::string& body);

/// Polls until `path` exists or about `timeoutMs` milliseconds have passed; true when it exists.
bool waitForFile(const std::filesystem::path& path, int timeoutMs = 10000);

} // namespace zarn::test
