#include "support/RunMark.h"

#include "support/ProcessTree.h"
#include "support/TempDir.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace zarn::test {

std::string markRun() {
  // The process id alone could be a number an earlier run had, whose processes might still be about.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const std::string mark = std::to_string(::getpid()) + "-" + std::to_string(now.count());
  ::setenv(kRunMarkVariable, mark.c_str(), 1);
  return mark;
}

void abandonRun(const std::string& mark) {
  // The processes first: they may still be writing into the folders.
  endDescendants(mark);
  removeLiveTempDirs();
}

} // namespace zarn::test
