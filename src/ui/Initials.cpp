#include "ui/Initials.h"

#include <imgui.h>
#include <imgui_internal.h>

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
    // The character as Dear ImGui reads it when it draws the name, a cut-off or invalid sequence included.
    unsigned int character = 0;
    const auto length = static_cast<size_t>(ImTextCharFromUtf8(&character, name.data() + i, name.data() + wordEnd));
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
