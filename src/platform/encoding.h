#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Byte encodings and random tokens.
namespace zarn {

/// Two lower-case hexadecimal characters per byte, high half first.
std::string hexEncode(const unsigned char* bytes, std::uint32_t count);

/// RFC 4648 base64url without "=" padding or line breaks.
std::string base64UrlEncode(const std::vector<unsigned char>& bytes);

/// Decodes unpadded base64url; false when the text holds anything else or has an impossible length.
bool base64UrlDecode(const std::string& text, std::vector<unsigned char>& bytes);

/// `count` bytes from OpenSSL's generator, base64url-encoded; "" when the generator fails.
std::string randomToken(std::int32_t count);

} // namespace zarn
