#include "support/CaseWatchdog.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace zarn::test {

CaseWatchdog::CaseWatchdog(std::chrono::seconds limit, std::function<void()> endRun)
    : limit_(limit), endRun_(std::move(endRun)), thread_([this] { watch(); }) {}

CaseWatchdog::~CaseWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void CaseWatchdog::arm(std::string name) {
  {
    const std::lock_guard lock(mutex_);
    name_ = std::move(name);
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }
  changed_.notify_one();
}

void CaseWatchdog::disarm() {
  const std::lock_guard lock(mutex_);
  deadline_.reset();
}

void CaseWatchdog::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!deadline_) {
      changed_.wait(lock);
    } else if (std::chrono::steady_clock::now() >= *deadline_) {
      expire(name_);
    } else {
      changed_.wait_until(lock, *deadline_);
    }
  }
}

void CaseWatchdog::expire(const std::string& name) const {
  // The hung case may hold stderr's stream lock, so the message bypasses the stream.
  const std::string message = name + " did not finish within " + std::to_string(limit_.count()) + " s\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
  // Called with the lock held, so the main thread, should the hung case end meanwhile, stops at the next case's
  // start instead of running on, starting more, or even ending the program as if all went well.
  endRun_();
  std::abort();
}

} // namespace zarn::test
