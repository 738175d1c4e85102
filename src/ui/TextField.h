#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zarn {

/// Puts `text` into a fixed, NUL-terminated input buffer, cut to the buffer's size less one byte.
template <std::size_t Size>
void copyIntoField(char (&field)[Size], std::string_view text) {
  static_assert(Size > 0);
  const std::size_t length = text.size() < Size - 1 ? text.size() : Size - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

} // namespace zarn
