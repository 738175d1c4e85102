/*
 * Runs queued jobs on a fixed set of threads that share one deque guarded by a mutex. Each thread
 * waits on the condition variable, takes the front job and runs it with the lock released.
 * Shutdown sets `closing_`, wakes every thread and joins them all.
 */
#include "signin/ConnectionThreads.h"

#include <system_error>
#include <utility>

namespace zarn {

ConnectionThreads::ConnectionThreads(std::size_t count) {
  threads_.reserve(count);
  try {
    while (threads_.size() < count) threads_.emplace_back(&ConnectionThreads::run, this);
  } catch (const std::system_error&) {
    // Joins the threads already started; a later shutdown from the destructor finds them
    // unjoinable and skips them.
    shutdown();
    return;
  }
  started_ = true;
}

ConnectionThreads::~ConnectionThreads() {
  shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  jobsChanged_.notify_one();
}

void ConnectionThreads::shutdown() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  jobsChanged_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void ConnectionThreads::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    jobsChanged_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
    // Reached only when `closing_` is set and the queue is empty, so every queued job runs before
    // a thread exits.
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

} // namespace zarn
