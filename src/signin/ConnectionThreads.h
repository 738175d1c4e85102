#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zarn {

/// The listener's pool of connection threads. The library's own pool starts its threads inside the accept loop,
/// where a thread that cannot be started ends the program; this one starts them when the listener opens, so
/// that such a failure fails the opening instead.
class ConnectionThreads final : public httplib::TaskQueue {
public:
  /// Starts `count` threads; when one cannot be started, those that were are stopped again and `started` is false.
  explicit ConnectionThreads(std::size_t count);
  /// Runs what is queued, then joins the threads.
  ~ConnectionThreads() override;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  bool started() const { return started_; }

  void enqueue(std::function<void()> job) override;
  /// Runs what is queued, then joins the threads.
  void shutdown() override;

private:
  void run();

  std::mutex mutex_;
  std::condition_variable jobsChanged_;
  std::deque<std::function<void()>> jobs_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
  bool started_ = false;
};

} // namespace zarn
