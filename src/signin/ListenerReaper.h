#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarn {

class LoopbackListener;

/// Takes stopped listeners off the UI thread: a thread of its own destroys them, which waits for their accept
/// loops and connection threads. Its own destruction destroys whatever is left and joins that thread.
class ListenerReaper {
public:
  ListenerReaper() = default;
  ~ListenerReaper();
  ListenerReaper(const ListenerReaper&) = delete;
  ListenerReaper& operator=(const ListenerReaper&) = delete;

  /// Stops the listener, whose port is closed once this returns, and hands it over; returns without waiting for
  /// it, unless the reaper's thread cannot be started, when the listener is destroyed here.
  void retire(std::unique_ptr<LoopbackListener> listener);

private:
  void run();

  std::mutex mutex_;
  std::condition_variable retiredChanged_;
  std::vector<std::unique_ptr<LoopbackListener>> retired_;
  bool closing_ = false;
  std::thread thread_;
};

} // namespace zarn
