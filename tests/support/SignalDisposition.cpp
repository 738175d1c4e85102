/*
 * Reads /proc/<pid>/status text, finds the first SigIgn line and reads its value as a hexadecimal
 * mask in which bit signal-1 is set when that signal is ignored.
 */
#include "support/SignalDisposition.h"

#include "support/FileReading.h"

#include <cstdint>
#include <sstream>

namespace zarn::test {

namespace {

constexpr const char* kIgnoredPrefix = "SigIgn:";

std::optional<bool> ignoredInMask(const std::string& line, int signal) {
  std::istringstream in(line.substr(std::char_traits<char>::length(kIgnoredPrefix)));
  std::uint64_t mask = 0;
  if (!(in >> std::hex >> mask)) return std::nullopt;
  // Signal 1 maps to bit 0: for mask 0x1000 and signal 13, bit 12 is set, so the result is true.
  return (mask >> (signal - 1) & 1U) != 0;
}

} // namespace

std::optional<bool> statusIgnores(const std::string& status, int signal) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kIgnoredPrefix)) return ignoredInMask(line, signal);
  }
  return std::nullopt;
}

std::optional<bool> processIgnores(pid_t pid, int signal) {
  const std::optional<std::string> status = test::readFileIfPresent("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  return statusIgnores(*status, signal);
}

} // namespace zarn::test
