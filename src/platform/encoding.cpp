/*
 * Encodes bytes as lower-case hex or unpadded base64url with '-' and '_', decodes that base64url
 * form, and builds random tokens by base64url-encoding RAND_bytes output.
 */
#include "platform/encoding.h"

#include <openssl/rand.h>

namespace zarn {

std::string hexEncode(const unsigned char* bytes, std::uint32_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 2);
  for (std::uint32_t i = 0; i < count; ++i) {
    // High nibble first: 0xA5 becomes "a5".
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string base64UrlEncode(const std::vector<unsigned char>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  // No '=' padding: a trailing single byte yields two characters and a pair yields three, so 4
  // bytes encode to 6 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned group = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(kAlphabet[(group >> 6) & 63]);
    text.push_back(kAlphabet[group & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const unsigned group = unsigned{bytes[i]} << 16;
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
  } else if (rest == 2) {
    const unsigned group = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8);
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    text.push_back(kAlphabet[(group >> 6) & 63]);
  }
  return text;
}

bool base64UrlDecode(const std::string& text, std::vector<unsigned char>& bytes) {
  // One leftover character cannot carry a whole byte.
  if (text.size() % 4 == 1) return false;
  // Output is cleared only after the length check, so a refused length leaves it as it was.
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3 + 2);
  unsigned group = 0;
  int bits = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '-') value = 62;
    else if (c == '_') value = 63;
    else return false;
    // Each character adds 6 bits and a byte is taken once 8 are held: "QQ" gives 12 bits, emitting
    // (1040 >> 4) & 0xFF = 65 with 4 bits left over. Bits older than the current byte shift out of
    // the unsigned accumulator unused.
    group = (group << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<unsigned char>((group >> bits) & 0xFF));
    }
  }
  // Leftover bits fewer than 8 are dropped without being checked.
  return true;
}

// Returns count random bytes in base64url, so 32 bytes give a 43-character token; a count of zero
// or less, or a RAND_bytes failure, gives "".
std::string randomToken(std::int32_t count) {
  if (count <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
  if (RAND_bytes(bytes.data(), count) != 1) return {};
  return base64UrlEncode(bytes);
}

} // namespace zarn
