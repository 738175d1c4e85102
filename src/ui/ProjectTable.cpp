#include "ui/ProjectTable.h"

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

/// The first bytes of a sort key, lower-cased and packed so that comparing two of them as numbers orders them
/// as `compareIgnoreCase` does; a shorter key is padded with zero bytes.
struct KeyPrefix {
  static constexpr std::size_t kBytes = 16;
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  explicit KeyPrefix(std::string_view key) {
    for (std::size_t i = 0; i < kBytes; ++i) {
      const std::uint64_t byte = i < key.size() ? lowerByte(key[i]) : 0;
      std::uint64_t& word = i < 8 ? high : low;
      word = (word << 8) | byte;
    }
  }
};

/// What the order looks at in one row, gathered once per sort: the comparisons then read one compact array, and
/// most of them are decided by the prefixes without reaching the records spread over the heap.
struct RowKey {
  KeyPrefix prefix;
  std::string_view key;
  std::int64_t lastOpened;
  std::int32_t index;
  bool favorite;
};

RowKey rowKey(const ProjectList& projects, const ProjectRowOrder& order, std::int32_t index) {
  const ProjectRecord& record = projects[static_cast<std::size_t>(index)];
  const std::string_view key = sortKey(record, order);
  return {KeyPrefix(key), key, record.lastOpened, index, record.favorite};
}

int compareKeys(const RowKey& a, const RowKey& b) {
  if (a.prefix.high != b.prefix.high) {
    return a.prefix.high < b.prefix.high ? -1 : 1;
  }
  if (a.prefix.low != b.prefix.low) {
    return a.prefix.low < b.prefix.low ? -1 : 1;
  }
  if (a.key.size() <= KeyPrefix::kBytes && b.key.size() <= KeyPrefix::kBytes) {
    // Equal prefixes of whole keys: only a proper prefix (padded with zeros) can still sort first.
    return a.key.size() < b.key.size() ? -1 : a.key.size() > b.key.size() ? 1 : 0;
  }
  return compareIgnoreCase(a.key, b.key);
}

bool rowKeyLess(const ProjectRowOrder& order, const RowKey& a, const RowKey& b) {
  if (order.favoritesFirst && a.favorite != b.favorite) {
    return a.favorite;
  }
  if (order.column != ProjectSortColumn::None) {
    const int compared = compareKeys(a, b);
    if (compared != 0) {
      return order.ascending ? compared < 0 : compared > 0;
    }
  }
  return a.lastOpened > b.lastOpened;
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

std::string editorLabel(const ProjectRecord& record, const std::string& installedVersion) {
  if (!record.editorVersion.empty()) {
    return record.editorVersion;
  }
  return fallbackEditorLabel(installedVersion);
}

bool projectRowLess(const ProjectList& projects, const ProjectRowOrder& order, std::int32_t a, std::int32_t b) {
  return rowKeyLess(order, rowKey(projects, order, a), rowKey(projects, order, b));
}

void orderProjectRows(const ProjectList& projects, const ProjectRowOrder& order, std::vector<std::int32_t>& rows) {
  if (!order.favoritesFirst && order.column == ProjectSortColumn::None) {
    return;
  }
  // The comparisons read one compact array rather than records spread over the heap.
  std::vector<RowKey> keys;
  keys.reserve(rows.size());
  for (const std::int32_t row : rows) {
    keys.push_back(rowKey(projects, order, row));
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [&order](const RowKey& a, const RowKey& b) { return rowKeyLess(order, a, b); });
  for (std::size_t i = 0; i < keys.size(); ++i) {
    rows[i] = keys[i].index;
  }
}

} // namespace zarn
