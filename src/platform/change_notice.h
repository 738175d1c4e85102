#pragma once

#include <functional>
#include <mutex>
#include <utility>

namespace zarn {

/// Who hears of a change that a background thread published. Called on that thread, without any lock held; it
/// must be cheap and safe from any thread.
using ChangeListener = std::function<void()>;

/// Holds `mutex` for a change that others read, and tells `listener` once the mutex is let go: the reader may take
/// the lock at once, and no callback ever runs under it.
class PublishLock {
public:
  PublishLock(std::mutex& mutex, const ChangeListener& listener) : lock_(mutex), listener_(listener) {}
  ~PublishLock() {
    lock_.unlock();
    if (listener_) listener_();
  }
  PublishLock(const PublishLock&) = delete;
  PublishLock& operator=(const PublishLock&) = delete;

private:
  std::unique_lock<std::mutex> lock_;
  const ChangeListener& listener_;
};

} // namespace zarn
