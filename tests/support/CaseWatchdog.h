#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zarn::test {

/// Ends the test program when one case runs past its time: a thread of its own waits for the armed case's
/// deadline, then names the case on stderr, calls `endRun` (which ends every process the program started and
/// removes its files) and aborts, so that the program fails at once and says which case hung instead of being
/// stopped by its whole suite's limit.
class CaseWatchdog {
public:
  CaseWatchdog(std::chrono::seconds limit, std::function<void()> endRun);
  /// Stops the thread; an armed case is no longer watched.
  ~CaseWatchdog();
  CaseWatchdog(const CaseWatchdog&) = delete;
  CaseWatchdog& operator=(const CaseWatchdog&) = delete;

  /// Starts `name`'s time, in place of any case armed before.
  void arm(std::string name);
  void disarm();

private:
  void watch();
  [[noreturn]] void expire(const std::string& name) const;

  const std::chrono::seconds limit_;
  const std::function<void()> endRun_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::string name_;
  bool stopping_ = false;
  std::thread thread_;
};

} // namespace zarn::test
