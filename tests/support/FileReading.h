#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Reads of files that may vanish or fail part-way: /proc entries of processes that end, a child's output, a file
// another process replaces. Any failure means "not there"; nothing throws. A std::ifstream read through
// istreambuf_iterator throws instead when read() fails, as it does with ESRCH for the /proc file of a process
// reaped after the open.
namespace zarn::test {

/// Everything left to read from `fd` up to its end, EINTR retried; nullopt when a read fails. The descriptor
/// stays open.
std::optional<std::string> readToEnd(int fd);

/// The whole file as bytes; nullopt when it cannot be opened or read to its end.
std::optional<std::string> readFileIfPresent(const std::filesystem::path& path);

} // namespace zarn::test
