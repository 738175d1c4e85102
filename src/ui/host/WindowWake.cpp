#include "ui/host/WindowWake.h"

#include <utility>

namespace zarn {

void WindowWake::request() {
  const std::lock_guard lock(mutex_);
  requested_ = true;
  // Only a rest needs ending: a paced wait ends by itself and its frame reads the request. Under the lock, so that
  // the window cannot be torn down between the test and the call.
  if (!std::exchange(resting_, false)) return;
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

bool WindowWake::beginRest() {
  const std::lock_guard lock(mutex_);
  resting_ = !requested_;
  return resting_;
}

void WindowWake::endRest() {
  const std::lock_guard lock(mutex_);
  resting_ = false;
}

} // namespace zarn
