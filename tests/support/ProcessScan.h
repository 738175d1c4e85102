#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>

namespace zarn::test {

/// The command line (arguments joined and ended by spaces) of every process that `wanted` accepts, by process id,
/// as the process table at `processTable` lists them. A process that ends during the scan is simply not listed,
/// whether it goes before its entry is opened or between the open and the read; a zombie's command line is empty.
std::map<pid_t, std::string> processesWhere(const std::function<bool(const std::string& commandLine)>& wanted,
                                            const std::filesystem::path& processTable = "/proc");

} // namespace zarn::test
