#pragma once

#include "state/ProjectRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Which stored projects the Projects page shows and in which order. Pure functions over the stored list, so
// that they are tested without drawing.
namespace zarn {

/// The column the table is ordered by; `None` keeps the stored order.
enum class ProjectSortColumn : std::int32_t {
  None = 0,
  Name = 1,
  Platform = 2,
  EditorVersion = 3,
};

/// The order the headers chose, and the editor label of projects without a version of their own.
struct ProjectRowOrder {
  bool favoritesFirst = false;
  ProjectSortColumn column = ProjectSortColumn::None;
  bool ascending = true;
  /// Read once before a sort, so that every comparison of that sort sees the same label.
  std::string_view fallbackEditorLabel;
};

/// The words of the search text: split at spaces and tabs, ASCII letters lower-cased, no empty words.
std::vector<std::string> searchWords(std::string_view text);

/// Stored indices, in stored order, of the records whose lower-cased name or path holds every word (each word
/// may be found in either field). All indices when there are no words.
std::vector<std::int32_t> visibleProjectRows(const ProjectList& projects, const std::vector<std::string>& words);

/// Case-blind byte order: ASCII letters compare as lower case, other bytes as unsigned values, and a proper
/// prefix sorts first.
bool lessIgnoreCase(const char* x, std::size_t xLength, const char* y, std::size_t yLength);

/// The platform a project is shown with; the build's own platform when the record names none.
std::string_view projectPlatformLabel(const ProjectRecord& record);

/// The editor label of a project without an editor version, from one reading of the installed version.
std::string fallbackEditorLabel(const std::string& installedVersion);
/// The record's editor version, else "ZARN " and the installed version, else "ZARN Editor".
std::string editorLabel(const ProjectRecord& record, const std::string& installedVersion);

/// Whether the row of stored index `a` goes before the row of `b`.
bool projectRowLess(const ProjectList& projects, const ProjectRowOrder& order, std::int32_t a, std::int32_t b);

/// Sorts `rows` stably by `projectRowLess`; leaves them untouched in the stored order without favourites first.
void orderProjectRows(const ProjectList& projects, const ProjectRowOrder& order, std::vector<std::int32_t>& rows);

} // namespace zarn
