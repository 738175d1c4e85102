#pragma once

#include <pthread.h>

namespace zarn::test {

/// While it lives, no new thread of this process can start: the default stack size is made far larger than any
/// address space, so every pthread_create fails with EAGAIN, as when the system runs out of threads or memory.
/// Threads that already run are not touched.
class ThreadStartRefusal {
public:
  ThreadStartRefusal();
  ~ThreadStartRefusal();
  ThreadStartRefusal(const ThreadStartRefusal&) = delete;
  ThreadStartRefusal& operator=(const ThreadStartRefusal&) = delete;

private:
  pthread_attr_t previous_{};
};

} // namespace zarn::test
