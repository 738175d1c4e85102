#pragma once

#include <string>
#include <string_view>

// Names and paths are bytes from files and file names, not always UTF-8. Dear ImGui draws an invalid sequence as
// U+FFFD but takes the bytes after a cut-off lead byte with it ("ab\xD7/src" loses its "/"), so drawn text is made
// readable first: each invalid sequence, as long as it could still have become a character, is one U+FFFD and
// nothing valid after it is lost.
namespace zarn {

/// The length in bytes of the character at `at` (before the end of `text`), or of the invalid sequence there that
/// is drawn as one U+FFFD.
std::size_t characterLength(std::string_view text, std::size_t at);

/// The character at `at` (before the end of `text`), U+FFFD for an invalid sequence; moves `at` past it, as
/// `characterLength` measures it.
char32_t decodeCharacter(std::string_view text, std::size_t& at);

/// Whether `text` is well-formed UTF-8. ASCII costs one comparison a byte; allocates nothing.
bool isReadableUtf8(std::string_view text);

/// `text` with each maximal invalid subsequence replaced by U+FFFD, the rest byte for byte.
std::string readableUtf8(std::string_view text);

} // namespace zarn
