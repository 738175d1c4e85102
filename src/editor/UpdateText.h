#pragma once

#include <cstdint>
#include <string>

// Small text rules of the update pipeline: URLs, package file names and the version file's line.
namespace zarn {

/// Shown when the package's bytes do not match the digest its manifest gives for them.
inline constexpr const char* kPackageChecksumFailed = "The downloaded package failed its checksum verification.";

/// The parts of an "https://" URL that a request needs.
struct HttpsUrl {
  std::string host;
  std::uint32_t port = 443;
  /// From the first "/" on, query included; "/" when the URL has none.
  std::string path;
};

/// Splits an "https://" URL into host, port (443 unless given) and path.
/// False for another scheme, an empty host or a port outside 1 to 65535; `parts` then means nothing.
bool splitHttpsUrl(const std::string& url, HttpsUrl& parts);

/// False for an empty manifest URL or one that still holds the "YOUR_" placeholder: then no installation can
/// be fetched, and only a local editor counts.
bool isUpdateServerConfigured(const std::string& manifestUrl);

/// Keeps ASCII letters, digits, '-' and '.'; every other byte becomes '_'. The result is as long as the text.
std::string sanitizeForFileName(const std::string& text);

/// The file's first line without trailing line feeds, carriage returns and spaces; "" when it cannot be read.
std::string readFirstLine(const std::string& path);

} // namespace zarn
