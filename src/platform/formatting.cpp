/*
 * Turns times and byte counts into display text. Both time functions convert their input to a
 * time_t and share one local-calendar formatter, which yields "" whenever the conversion fails.
 * Byte sizes step through binary units by dividing by 1024.
 */
#include "platform/formatting.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zarn {

namespace {

constexpr std::size_t kTextBufferSize = 32;

std::string formatLocalCalendarTime(std::time_t time) {
  std::tm local{};
  if (!localtime_r(&time, &local)) return {};
  char buffer[kTextBufferSize];
  // strftime returns 0 when the text does not fit, so the result is then "".
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &local);
  return std::string(buffer, length);
}

} // namespace

std::string formatLocalTime(std::int64_t secondsSinceEpoch) {
  if (secondsSinceEpoch <= 0) return {};
  return formatLocalCalendarTime(static_cast<std::time_t>(secondsSinceEpoch));
}

std::string fileModifiedTime(const std::string& path) {
  std::error_code ec;
  const fs::file_time_type written = fs::last_write_time(fs::path(path), ec);
  if (ec) return {};
  // Converts the file clock to the system clock, then truncates to whole seconds for time_t.
  const auto systemTime = std::chrono::file_clock::to_sys(written);
  const auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(systemTime);
  return formatLocalCalendarTime(std::chrono::system_clock::to_time_t(seconds));
}

std::string formatByteSize(std::int64_t bytes) {
  if (bytes <= 0) return "0 B";
  char buffer[kTextBufferSize];
  double value = static_cast<double>(bytes);
  if (value < 1024.0) {
    std::snprintf(buffer, sizeof buffer, "%lld B", static_cast<long long>(bytes));
    return buffer;
  }
  static constexpr const char* kUnits[] = {"KB", "MB", "GB"};
  std::size_t unit = 0;
  // Example: 1536 bytes gives 1.5, shown as "1.5 KB"; 3145728 divides twice, giving "3.0 MB".
  value /= 1024.0;
  // GB is the largest unit, so the value may stay at 1024 or more there.
  while (unit + 1 < std::size(kUnits) && value >= 1024.0) {
    value /= 1024.0;
    ++unit;
  }
  std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
  return buffer;
}

} // namespace zarn
