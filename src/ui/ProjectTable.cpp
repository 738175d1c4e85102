#include "ui/ProjectTable.h"

#include "editor/EditorUpdateManager.h"
#include "platform/constants.h"

#include <algorithm>

namespace zarn {
namespace {

constexpr std::string_view kEditorLabelPrefix = "ZARN ";
constexpr std::string_view kUnknownEditorLabel = "ZARN Editor";

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

unsigned char lowerByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

/// Whether `text`, lower-cased, holds `word` (already lower case). Compares in place: the filter runs over
/// the whole list every frame and must not copy it.
bool containsLowered(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) {
    return false;
  }
  const auto first = static_cast<unsigned char>(word.front());
  const std::size_t lastStart = text.size() - word.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    if (lowerByte(text[start]) != first) {
      continue;
    }
    std::size_t k = 1;
    while (k < word.size() && lowerByte(text[start + k]) == static_cast<unsigned char>(word[k])) {
      ++k;
    }
    if (k == word.size()) {
      return true;
    }
  }
  return false;
}

/// Negative, zero or positive as `x` sorts before, with or after `y` when case is ignored.
int compareIgnoreCase(std::string_view x, std::string_view y) {
  const std::size_t common = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char a = lowerByte(x[i]);
    const unsigned char b = lowerByte(y[i]);
    if (a != b) {
      return a < b ? -1 : 1;
    }
  }
  return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

std::string_view sortKey(const ProjectRecord& record, const ProjectRowOrder& order) {
  switch (order.column) {
  case ProjectSortColumn::Name:
    return record.name;
  case ProjectSortColumn::Platform:
    return projectPlatformLabel(record);
  case ProjectSortColumn::EditorVersion:
    return record.editorVersion.empty() ? order.fallbackEditorLabel : std::string_view(record.editorVersion);
  default:
    return {};
  }
}

} // namespace

std::vector<std::string> searchWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) {
      ++i;
    }
    std::string word;
    while (i < text.size() && !isSeparator(text[i])) {
      word.push_back(static_cast<char>(lowerByte(text[i])));
      ++i;
    }
    if (!word.empty()) {
      words.push_back(std::move(word));
    }
  }
  return words;
}

std::vector<std::int32_t> visibleProjectRows(const ProjectList& projects, const std::vector<std::string>& words) {
  const auto count = static_cast<std::int32_t>(projects.size());
  std::vector<std::int32_t> rows;
  rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t index = 0; index < count; ++index) {
    const ProjectRecord& record = projects[static_cast<std::size_t>(index)];
    const bool matches = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
      return containsLowered(record.name, word) || containsLowered(record.path, word);
    });
    if (matches) {
      rows.push_back(index);
    }
  }
  return rows;
}

bool lessIgnoreCase(const char* x, std::size_t xLength, const char* y, std::size_t yLength) {
  return compareIgnoreCase(std::string_view(x, xLength), std::string_view(y, yLength)) < 0;
}

std::string_view projectPlatformLabel(const ProjectRecord& record) {
  return record.targetPlatform.empty() ? std::string_view(kDefaultPlatformLabel)
                                       : std::string_view(record.targetPlatform);
}

std::string fallbackEditorLabel(const std::string& installedVersion) {
  if (installedVersion.empty()) {
    return std::string(kUnknownEditorLabel);
  }
  return std::string(kEditorLabelPrefix) + installedVersion;
}

std::string editorLabel(const ProjectRecord& record, const EditorUpdateManager* manager) {
  if (!record.editorVersion.empty()) {
    return record.editorVersion;
  }
  return fallbackEditorLabel(manager ? manager->installedVersion() : std::string());
}

bool projectRowLess(const ProjectList& projects, const ProjectRowOrder& order, std::int32_t a, std::int32_t b) {
  const ProjectRecord& first = projects[static_cast<std::size_t>(a)];
  const ProjectRecord& second = projects[static_cast<std::size_t>(b)];
  if (order.favoritesFirst && first.favorite != second.favorite) {
    return first.favorite;
  }
  if (order.column != ProjectSortColumn::None) {
    const int compared = compareIgnoreCase(sortKey(first, order), sortKey(second, order));
    if (compared != 0) {
      return order.ascending ? compared < 0 : compared > 0;
    }
  }
  return first.lastOpened > second.lastOpened;
}

void orderProjectRows(const ProjectList& projects, const ProjectRowOrder& order, std::vector<std::int32_t>& rows) {
  if (!order.favoritesFirst && order.column == ProjectSortColumn::None) {
    return;
  }
  std::stable_sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
    return projectRowLess(projects, order, a, b);
  });
}

} // namespace zarn
