#pragma once

#include <string>
#include <string_view>

namespace zarn {

/// The first character (a whole UTF-8 sequence, or the invalid sequence that is drawn as one U+FFFD) of each of the
/// first two space-separated words, a to z in upper case; "?" for a name without a word. Only U+0020 separates
/// words.
std::string nameInitials(std::string_view name);

} // namespace zarn
