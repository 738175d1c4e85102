#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zarn::test {

/// A port on 127.0.0.1 that takes connections into its queue but never accepts them: a client's TLS handshake
/// gets no answer, and once the queue is full a connect gets none either.
class SilentListener {
public:
  /// Roomy takes every connection a test makes into the queue. Full starts with its queue already full, so that
  /// a connect gets no answer at all until its time-out.
  enum class Queue { Roomy, Full };

  explicit SilentListener(Queue queue = Queue::Roomy);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::uint32_t port() const { return port_; }
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  /// True once a connection waits in the queue, so its client is in the handshake.
  bool waitForConnection(std::chrono::milliseconds timeout) const;

private:
  int fd_;
  std::uint32_t port_ = 0;
  /// The connection that fills a full queue; -1 otherwise.
  int filler_ = -1;
};

} // namespace zarn::test
