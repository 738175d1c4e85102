#pragma once

#include <string>

// Folders and environment values in UTF-8. An empty result means the fact is not available; nothing is cached.
namespace zarn {

/// Full path of the running executable; "" when it cannot be determined or does not fit 4095 bytes.
std::string executablePath();

/// Folder that holds the running launcher executable; "" when it cannot be determined.
std::string launcherDirectory();

/// The per-user "TELVOR" data folder (under XDG_CONFIG_HOME, else ~/.config), created when missing.
/// "" when neither variable is set. The path is returned even when the folder could not be created.
std::string userDataDirectory();

/// "Documents" under the user's home folder, neither created nor tested; "" when HOME is not set.
std::string documentsDirectory();

/// Value of an environment variable; "" when it is unset or empty.
std::string environmentValue(const std::string& name);

/// True when the variable is set, also when its value is empty.
bool hasEnvironmentValue(const std::string& name);

} // namespace zarn
