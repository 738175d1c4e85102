#include "editor/UpdateText.h"

#include <fstream>

namespace zarn {

namespace {
constexpr std::string_view kHttpsScheme = "https://";
constexpr std::uint32_t kDefaultHttpsPort = 443;
constexpr std::uint64_t kHighestPort = 65535;
constexpr std::string_view kPlaceholderMarker = "YOUR_";

/// Decimal digits only; values past the port range stop early so that no text can overflow.
bool parsePort(const std::string& text, std::uint32_t& port) {
  if (text.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Growth stops once the value passes 65535, so it never exceeds 655359: "70000" ends at 70000
    // and "99999999" at 655359, and both are then refused below.
    if (value <= kHighestPort) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value < 1 || value > kHighestPort) return false;
  port = static_cast<std::uint32_t>(value);
  return true;
}
} // namespace

bool splitHttpsUrl(const std::string& url, HttpsUrl& parts) {
  std::string& host = parts.host;
  std::uint32_t& port = parts.port;
  std::string& path = parts.path;
  // A URL shorter than the scheme compares unequal and is refused.
  if (url.compare(0, kHttpsScheme.size(), kHttpsScheme) != 0) return false;
  const std::string rest = url.substr(kHttpsScheme.size());
  const std::size_t slash = rest.find('/');
  const std::string hostAndPort = rest.substr(0, slash);
  path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (hostAndPort.empty()) return false;

  const std::size_t colon = hostAndPort.find(':');
  if (colon == std::string::npos) {
    host = hostAndPort;
    port = kDefaultHttpsPort;
    return true;
  }
  host = hostAndPort.substr(0, colon);
  // Empty port text, as in "h:", is refused.
  if (!parsePort(hostAndPort.substr(colon + 1), port)) return false;
  // ":443" has a valid port but an empty host, so it fails here.
  return !host.empty();
}

bool isUpdateServerConfigured(const std::string& manifestUrl) {
  return !manifestUrl.empty() && manifestUrl.find(kPlaceholderMarker) == std::string::npos;
}

std::string sanitizeForFileName(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.';
    if (!kept) c = '_';
  }
  return result;
}

std::string readFirstLine(const std::string& path) {
  std::ifstream in(path);
  if (!in.is_open()) return {};
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

} // namespace zarn
