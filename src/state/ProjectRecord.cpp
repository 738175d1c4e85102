#include "state/ProjectRecord.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace zarn {

std::string projectLocation(const std::string& projectPath) {
  const std::filesystem::path path(projectPath);
  // path::extension already gives no extension for "", ".", ".." and a name whose only dot comes first.
  if (path.extension() != kProjectFileExtension) return projectPath;
  return path.parent_path().string();
}

void sortProjectsByLastOpened(ProjectList& projects) {
  std::stable_sort(projects.begin(), projects.end(),
                   [](const ProjectRecord& a, const ProjectRecord& b) { return a.lastOpened > b.lastOpened; });
}

} // namespace zarn
