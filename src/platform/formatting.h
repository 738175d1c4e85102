#pragma once

#include <cstdint>
#include <string>

// Texts for times and byte counts as the screens show them.
namespace zarn {

/// Local date and time as "%Y-%m-%d %H:%M"; "" for a time of 0 or less.
std::string formatLocalTime(std::int64_t secondsSinceEpoch);

/// A file's last-write time as local "%Y-%m-%d %H:%M"; "" when it cannot be read.
std::string fileModifiedTime(const std::string& path);

/// A byte count with one of the units B, KB, MB, GB ("1.5 KB"); 0 or less gives "0 B".
std::string formatByteSize(std::int64_t bytes);

} // namespace zarn
