#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn {

namespace {
constexpr std::size_t kExecutablePathBufferSize = 4096;
constexpr const char* kUserDataFolderName = "TELVOR";
}

std::string executablePath() {
  char buffer[kExecutablePathBufferSize];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // A result that fills the whole buffer may have been cut, so it is refused like a failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= kExecutablePathBufferSize) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

std::string launcherDirectory() {
  const std::string executable = executablePath();
  if (executable.empty()) return {};
  return fs::path(executable).parent_path().string();
}

std::string userDataDirectory() {
  fs::path base;
  // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and is ignored like an unset one.
  if (const fs::path configHome = environmentValue("XDG_CONFIG_HOME"); configHome.is_absolute()) {
    base = configHome;
  } else if (const std::string home = environmentValue("HOME"); !home.empty()) {
    base = fs::path(home) / ".config";
  } else {
    return {};
  }
  const fs::path folder = base / kUserDataFolderName;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder.string();
}

std::string documentsDirectory() {
  const std::string home = environmentValue("HOME");
  if (home.empty()) return {};
  return (fs::path(home) / "Documents").string();
}

std::string environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

bool hasEnvironmentValue(const std::string& name) {
  return std::getenv(name.c_str()) != nullptr;
}

} // namespace zarn
