/*
 * Finds the editor executable by probing fixed subfolders, starts it as a detached process, checks
 * for a running one by name, and quotes command-line arguments. `findEditorExecutableIn` is the
 * single probe. `findEditorExecutableNear` repeats it up two parent levels, and
 * `findEditorExecutableAmong` tries the listed folders before that walk. `launchEditor` builds an
 * argument vector and turns a nonzero start result into a message.
 */
#include "editor/EditorProcess.h"

#include "platform/constants.h"
#include "platform/process.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zarn {

namespace {
constexpr const char* kNoExecutableMessage = "No executable was provided.";
constexpr const char* kStartFailedPrefix = "Starting the editor process failed (error ";
constexpr const char* kStartFailedSuffix = ").";
} // namespace

std::string findEditorExecutableIn(const std::string& folder) {
  // Without this check, an empty folder would make every candidate relative to the current folder.
  if (folder.empty()) return {};
  const fs::path base(folder);
  const fs::path candidates[] = {
      base / "editor" / kEditorExecutableName,
      base / "bin" / kEditorExecutableName,
      base / kEditorExecutableName,
  };
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return {};
}

std::string findEditorExecutableNear(const std::string& folder) {
  fs::path candidate(folder);
  for (int level = 0; level < 3; ++level) {
    if (std::string found = findEditorExecutableIn(candidate.string()); !found.empty()) return found;
    // At the root the parent is the same path, so the root is probed again. For an empty or
    // single-part relative path the parent is empty, and the next level returns "" at once.
    candidate = candidate.parent_path();
  }
  return {};
}

std::string findEditorExecutableAmong(const std::vector<std::string>& folders, const std::string& nearFolder) {
  for (const std::string& folder : folders) {
    if (std::string found = findEditorExecutableIn(folder); !found.empty()) return found;
  }
  return findEditorExecutableNear(nearFolder);
}

bool isEditorRunning() {
  return isProcessRunning(kEditorExecutableName);
}

bool launchEditor(const std::string& executable, const std::string& argument, const std::string& workingFolder,
                  std::string& error) {
  if (executable.empty()) {
    error = kNoExecutableMessage;
    return false;
  }
  std::vector<std::string> argv{executable};
  if (!argument.empty()) argv.push_back(argument);
  const int failure = startDetachedProcess(argv, workingFolder);
  if (failure == 0) return true;
  // The cast prints a negative code such as -1 as a large positive number, 4294967295 with a
  // 32-bit unsigned.
  error = kStartFailedPrefix + std::to_string(static_cast<unsigned>(failure)) + kStartFailedSuffix;
  return false;
}

std::string quoteCommandLineArgument(const std::string& argument) {
  std::string quoted = "\"";
  std::size_t pendingBackslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++pendingBackslashes;
      continue;
    }
    // Backslashes are literal except in front of a double quote, where each pair stands for one backslash.
    const std::size_t backslashes = c == '"' ? 2 * pendingBackslashes + 1 : pendingBackslashes;
    quoted.append(backslashes, '\\');
    quoted += c;
    pendingBackslashes = 0;
  }
  // The closing quote follows, so the trailing backslashes are doubled to keep it from being escaped.
  quoted.append(2 * pendingBackslashes, '\\');
  quoted += '"';
  return quoted;
}

} // namespace zarn
