/*
 * A watcher thread waits until the deadline; the destructor sets `finished_` under the lock, wakes
 * it and joins, so `endRest` runs only if the bound passes first.
 */
#include "RestBound.h"

#include <utility>

namespace zarn::x11test {

// `thread_` is declared last, so it starts only after `deadline_` and `endRest_` are set.
RestBound::RestBound(std::chrono::milliseconds bound, std::function<void()> endRest)
    : deadline_(std::chrono::steady_clock::now() + bound), endRest_(std::move(endRest)), thread_([this] { watch(); }) {}

RestBound::~RestBound() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void RestBound::watch() {
  std::unique_lock lock(mutex_);
  // The predicate is true only when the destructor finished first.
  if (changed_.wait_until(lock, deadline_, [this] { return finished_; })) return;
  passed_.store(true);
  endRest_();
}

} // namespace zarn::x11test
