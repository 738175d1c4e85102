#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace zarn {

/// A one-line text field over `buffer` (NUL-terminated), with `hint` shown while it is empty (none when null); true
/// in a frame that changed the text. Whatever it shows has its characters made known to the fonts before it draws
/// them, as the theme does for typed and pasted ones.
bool textField(const char* id, const char* hint, std::span<char> buffer);

/// Puts `text` into a fixed, NUL-terminated input buffer, cut to the buffer's size less one byte.
template <std::size_t Size>
void copyIntoField(char (&field)[Size], std::string_view text) {
  static_assert(Size > 0);
  const std::size_t length = text.size() < Size - 1 ? text.size() : Size - 1;
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

} // namespace zarn
