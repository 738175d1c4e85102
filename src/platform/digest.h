#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// SHA-256 through OpenSSL's EVP interface. Failure is an empty result, never an exception.
namespace zarn {

/// The 32-byte digest of `bytes`; empty when it cannot be computed.
std::vector<unsigned char> sha256Digest(std::string_view bytes);

/// Lower-case hex SHA-256 of a file's whole content, read in 256 KiB blocks; "" on any failure.
std::string sha256FileHex(const std::string& path);

/// Lower-case hex SHA-256 of a buffer; "" on failure.
std::string sha256BufferHex(const void* data, std::size_t size);

/// `sha256FileHex` of the running executable; "" when its path cannot be determined.
std::string executableSha256Hex();

} // namespace zarn
