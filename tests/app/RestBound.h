#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zarn::x11test {

/// Ends a rest of the window that nothing else would end: once `bound` has passed, a thread of its own runs
/// `endRest` (a wake or a window event), so that a frame waiting for something that never comes returns.
class RestBound {
public:
  RestBound(std::chrono::milliseconds bound, std::function<void()> endRest);
  ~RestBound();
  RestBound(const RestBound&) = delete;
  RestBound& operator=(const RestBound&) = delete;

  /// Whether the bound has passed; set before the rest is ended, so that the frame it ends sees it.
  bool passed() const { return passed_.load(); }

private:
  void watch();

  const std::chrono::steady_clock::time_point deadline_;
  const std::function<void()> endRest_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  std::atomic<bool> passed_{false};
  std::thread thread_;
};

} // namespace zarn::x11test
