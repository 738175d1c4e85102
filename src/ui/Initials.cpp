#include "ui/Initials.h"

#include <algorithm>

namespace zarn {
namespace {

/// Length of the UTF-8 sequence that `lead` starts; a stray continuation or invalid byte counts as one.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) {
    return 4;
  }
  if (lead >= 0xE0 && lead < 0xF0) {
    return 3;
  }
  if (lead >= 0xC0 && lead < 0xE0) {
    return 2;
  }
  return 1;
}

} // namespace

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
    const size_t length = std::min(sequenceLength(static_cast<unsigned char>(name[i])), wordEnd - i);
    std::string first(name.substr(i, length));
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
