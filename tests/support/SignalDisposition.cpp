#include "support/SignalDisposition.h"

#include <cstdint>
#include <fstream>
#include <sstream>

namespace zarn::test {

namespace {

constexpr const char* kIgnoredPrefix = "SigIgn:";

std::optional<bool> ignoredInMask(const std::string& line, int signal) {
  std::istringstream in(line.substr(std::char_traits<char>::length(kIgnoredPrefix)));
  std::uint64_t mask = 0;
  if (!(in >> std::hex >> mask)) return std::nullopt;
  return (mask >> (signal - 1) & 1U) != 0;
}

std::optional<bool> ignoresIn(std::istream& in, int signal) {
  // getline stops at a read that fails (the process ended meanwhile) instead of throwing.
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kIgnoredPrefix)) return ignoredInMask(line, signal);
  }
  return std::nullopt;
}

} // namespace

std::optional<bool> statusIgnores(const std::string& status, int signal) {
  std::istringstream in(status);
  return ignoresIn(in, signal);
}

std::optional<bool> processIgnores(pid_t pid, int signal) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  return ignoresIn(in, signal);
}

} // namespace zarn::test
