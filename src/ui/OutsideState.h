#pragma once

#include <string>
#include <vector>

namespace zarn {

/// What the window shows of things that change outside the launcher, where no event tells: read by a poll while
/// the window rests, so that a removed project folder or an editor installed by hand shows without input.
struct OutsideState {
  /// Per stored project, in the stored order: whether its folder is there.
  std::vector<bool> projectsPresent;
  std::string installedVersion;
  std::string editorExecutable;

  bool operator==(const OutsideState&) const = default;
};

/// Whether anything is at the project's folder; a failed query counts as nothing.
bool projectFolderExists(const std::string& projectPath);

} // namespace zarn
