/*
 * Encodes and decodes the text of "Launcher.conf" fields. The writer replaces chosen bytes in keys
 * and values with "%" and two upper-case hex digits. The reader turns each well-formed %XX back
 * into its byte and trims blanks around a field. Decoding also accepts lower-case digits, so every
 * %XX the escaper writes decodes back to its byte.
 */
#include "state/SettingsText.h"

namespace zarn {

namespace {

// Each byte found in `escaped` becomes three characters: '=' (0x3D) gives "%3D", with the high
// half 3 and the low half D as indexes into kHexDigits.
std::string escapeBytes(const std::string& text, std::string_view escaped) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    if (escaped.find(c) == std::string_view::npos) {
      result.push_back(c);
      continue;
    }
    // The unsigned byte keeps both halves in 0..15 for bytes of 0x80 and above.
    const auto byte = static_cast<unsigned char>(c);
    result.push_back('%');
    result.push_back(kHexDigits[byte >> 4]);
    result.push_back(kHexDigits[byte & 0x0F]);
  }
  return result;
}

// -1 marks a non-hex character, so the decoder keeps the "%" as plain text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// CR counts as blank, so trimming a line that ends in CR LF drops the CR.
bool isConfBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

std::string escapeConfKey(const std::string& key) {
  return escapeBytes(key, " %/=@\\");
}

std::string escapeConfValue(const std::string& value) {
  return escapeBytes(value, "\n%@");
}

std::string percentDecode(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "a%2" stays "a%2", while "%2f" becomes "/".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        result.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's ++i then passes the byte just written.
        i += 2;
        continue;
      }
    }
    result.push_back(text[i]);
  }
  return result;
}

// Empty or all-blank text gives an empty string, since begin reaches end.
std::string trimConfText(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isConfBlank(text[begin])) ++begin;
  while (end > begin && isConfBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

} // namespace zarn
