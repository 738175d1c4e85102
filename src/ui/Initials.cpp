#include "ui/Initials.h"

#include "ui/host/ReadableUtf8.h"

#include <algorithm>

namespace zarn {

std::string nameInitials(std::string_view name) {
  constexpr int kMaxWords = 2;
  std::string initials;
  int words = 0;
  size_t i = 0;
  while (words < kMaxWords) {
    while (i < name.size() && name[i] == ' ') {
      ++i;
    }
    if (i >= name.size()) {
      break;
    }
    const size_t wordEnd = std::min(name.find(' ', i), name.size());
    // A cut-off or invalid sequence counts as the one replacement character it is drawn as.
    std::string first(name.substr(i, characterLength(name.substr(0, wordEnd), i)));
    if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') {
      first[0] = static_cast<char>(first[0] - 'a' + 'A');
    }
    initials += first;
    ++words;
    i = wordEnd;
  }
  return initials.empty() ? "?" : initials;
}

} // namespace zarn
