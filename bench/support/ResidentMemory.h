#pragma once

#include <sys/types.h>

namespace zarn::bench {

/// Resident bytes of a process, and those of them in mappings of the OpenGL driver stack.
struct Resident {
  double total = 0.0;
  double driver = 0.0;

  double own() const { return total - driver; }
};

Resident residentMemory(pid_t pid);

} // namespace zarn::bench
