#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace zarn::test {

/// Starts `argv` (no shell; argv[0] a path) with its standard output and error going to `fd`; 0 when it could not
/// be started. The caller reaps it.
pid_t spawnWithOutputTo(const std::vector<std::string>& argv, int fd);

} // namespace zarn::test
