#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Which signals a process ignores, as the kernel reports it in the SigIgn line of /proc/<pid>/status.
namespace zarn::test {

/// Whether the status text `status` (as /proc/<pid>/status gives it) marks `signal` ignored; nothing without a
/// SigIgn line.
std::optional<bool> statusIgnores(const std::string& status, int signal);

/// Whether the live process `pid` ignores `signal`; nothing once it has ended.
std::optional<bool> processIgnores(pid_t pid, int signal);

} // namespace zarn::test
