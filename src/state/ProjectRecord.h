#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn {

/// One known project. A plain value; records are identified by `path`, compared byte for byte.
struct ProjectRecord {
  std::string name;
  /// The ".telvorproj" file for created or added projects; any other path is the project folder itself.
  std::string path;
  std::string targetPlatform;
  std::string editorVersion;
  /// Seconds since 1970 of the last open, create or add; 0 when never set.
  std::int64_t lastOpened = 0;
  bool favorite = false;

  bool operator==(const ProjectRecord&) const = default;
};

using ProjectList = std::vector<ProjectRecord>;

/// Extension of a project file, compared with letter case significant.
inline constexpr const char* kProjectFileExtension = ".telvorproj";

/// The folder of a project: the parent of a ".telvorproj" file, otherwise the path unchanged. Pure text work.
std::string projectLocation(const std::string& projectPath);

/// Stable sort, larger `lastOpened` first; equal times keep their relative order.
void sortProjectsByLastOpened(ProjectList& projects);

} // namespace zarn
