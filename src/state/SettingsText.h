#pragma once

#include <string>
#include <string_view>

// The escaping rules of "Launcher.conf" lines, shared by its reader and writer.
namespace zarn {

/// Escapes space, "%", "/", "=", "@" and "\" as %XX with upper-case hex digits.
std::string escapeConfKey(const std::string& key);

/// Escapes line feed, "%" and "@" as %XX with upper-case hex digits.
std::string escapeConfValue(const std::string& value);

/// Replaces each "%" followed by two hex digits with the byte they spell; any other "%" stays.
std::string percentDecode(std::string_view text);

/// Drops tabs, CRs and spaces at both ends.
std::string trimConfText(std::string_view text);

} // namespace zarn
