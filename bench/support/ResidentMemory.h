#pragma once

#include <sys/types.h>

namespace zarn::bench {

/// Resident bytes of a process, and those of them in mappings of the OpenGL driver stack.
struct Resident {
  double total = 0.0;
  double driver = 0.0;

  double own() const { return total - driver; }
};

/// Zero when the process is gone or its mappings cannot be read to their end.
Resident residentMemory(pid_t pid);

} // namespace zarn::bench
