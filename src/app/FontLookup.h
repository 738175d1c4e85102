#pragma once

#include <string>

namespace zarn {

/// The UI font file: "Roboto-Medium.ttf" in the launcher folder, then "engine/ui/misc/fonts/Roboto-Medium.ttf"
/// under the launcher folder and under `workingFolder`; the first regular file (links followed) wins, as joined.
/// "" when none exists. An empty launcher folder makes the first two candidates relative paths.
std::string findUiFont(const std::string& launcherFolder, const std::string& workingFolder);

} // namespace zarn
