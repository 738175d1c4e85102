#include "signin/ListenerReaper.h"

#include "signin/LoopbackListener.h"

#include <system_error>
#include <utility>

namespace zarn {

ListenerReaper::~ListenerReaper() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  retiredChanged_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ListenerReaper::retire(std::unique_ptr<LoopbackListener> listener) {
  listener->stop();
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread(&ListenerReaper::run, this);
    } catch (const std::system_error&) {
      // Stopped, its connections end at once or finish writing a small page, so the wait here stays short.
      listener.reset();
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    retired_.push_back(std::move(listener));
  }
  retiredChanged_.notify_one();
}

void ListenerReaper::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    retiredChanged_.wait(lock, [this] { return closing_ || !retired_.empty(); });
    if (retired_.empty()) return;
    std::vector<std::unique_ptr<LoopbackListener>> taken = std::exchange(retired_, {});
    // Destroying waits for the listeners' threads: never under the lock, so that `retire` does not wait.
    lock.unlock();
    taken.clear();
    lock.lock();
  }
}

} // namespace zarn
