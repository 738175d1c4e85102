/*
 * Looks for the UI font in three places in a fixed order: next to the launcher, under the
 * launcher's engine folder, then under the working folder. It returns the first path that is a
 * regular file, as joined, or an empty string.
 */
#include "app/FontLookup.h"

#include <filesystem>
#include <system_error>

namespace zarn {
namespace {

constexpr const char* kFontFileName = "Roboto-Medium.ttf";
constexpr const char* kEngineFontPath = "engine/ui/misc/fonts/Roboto-Medium.ttf";

} // namespace

std::string findUiFont(const std::string& launcherFolder, const std::string& workingFolder) {
  const std::filesystem::path launcher(launcherFolder);
  const std::filesystem::path candidates[] = {
      launcher / kFontFileName,
      launcher / kEngineFontPath,
      std::filesystem::path(workingFolder) / kEngineFontPath,
  };
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code ec;
    // Any error, such as a missing path or no permission, lands in `ec` instead of throwing and
    // moves on to the next candidate.
    if (std::filesystem::is_regular_file(candidate, ec)) {
      return candidate.string();
    }
  }
  return {};
}

} // namespace zarn
