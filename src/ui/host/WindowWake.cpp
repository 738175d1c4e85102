#include "ui/host/WindowWake.h"

#include <utility>

namespace zarn {

void WindowWake::request() {
  const std::lock_guard lock(mutex_);
  if (requested_) return;
  requested_ = true;
  // Under the lock, so that the window cannot be torn down between the test and the call.
  if (post_) post_();
}

void WindowWake::connect(std::function<void()> post) {
  const std::lock_guard lock(mutex_);
  post_ = std::move(post);
}

void WindowWake::disconnect() {
  const std::lock_guard lock(mutex_);
  post_ = nullptr;
}

bool WindowWake::takeRequest() {
  const std::lock_guard lock(mutex_);
  return std::exchange(requested_, false);
}

bool WindowWake::pending() {
  const std::lock_guard lock(mutex_);
  return requested_;
}

} // namespace zarn
