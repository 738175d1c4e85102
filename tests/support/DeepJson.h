#pragma once

#include <string>

namespace zarn::test {

/// `{"a":` followed by a million `[`: a parser that recurses per level runs out of stack on it.
inline const std::string& deeplyNestedJson() {
  static const std::string text = "{\"a\":" + std::string(1000000, '[');
  return text;
}

} // namespace zarn::test
