#pragma once

#include <httplib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

// Accepted connections of a local HTTP server that no client can hold open for long.
namespace zarn {

/// Wakes every connection that waits on it, at once and for good: raised once, it stays raised.
class ConnectionAlarm {
public:
  ConnectionAlarm();
  ~ConnectionAlarm();
  ConnectionAlarm(const ConnectionAlarm&) = delete;
  ConnectionAlarm& operator=(const ConnectionAlarm&) = delete;

  /// Safe from any thread, any number of times.
  void raise();
  bool raised() const { return raised_; }
  /// Becomes readable when raised; -1 when the descriptor could not be made (then waits only see `raised`
  /// when they begin, and still end by their deadline).
  int descriptor() const { return descriptor_; }

private:
  std::atomic<bool> raised_{false};
  int descriptor_ = -1;
};

/// One accepted connection as the HTTP library's stream. Every wait for the client ends by the connection's
/// deadline; a wait for what the client sends also ends at once when the alarm is raised, while an answer
/// already being written is finished. The socket is shut down and closed with the object.
class BoundedConnection final : public httplib::Stream {
public:
  using Clock = std::chrono::steady_clock;

  BoundedConnection(socket_t socket, const ConnectionAlarm& alarm, Clock::time_point deadline);
  ~BoundedConnection() override;
  BoundedConnection(const BoundedConnection&) = delete;
  BoundedConnection& operator=(const BoundedConnection&) = delete;

  /// True when the client has sent something within `bound` (and before the deadline).
  bool waitForData(std::chrono::milliseconds bound) const;

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

private:
  /// Waits for `events` on the socket until `until`, or until the alarm when `alarmEnds`.
  bool waitUntil(short events, Clock::time_point until, bool alarmEnds) const;

  const socket_t socket_;
  const ConnectionAlarm& alarm_;
  const Clock::time_point deadline_;
  // The library reads a request line byte by byte; one receive fills many of them.
  std::array<char, 4096> buffer_{};
  std::size_t bufferStart_ = 0;
  std::size_t bufferEnd_ = 0;
};

/// Asks the kernel to hand connections of this listening socket to accept() only once they carry data (or
/// after about a second of silence), so that idle pre-connected sockets do not take connection threads.
/// Best effort: without it, connections are accepted as usual.
void deferAcceptUntilData(socket_t listeningSocket);

} // namespace zarn
