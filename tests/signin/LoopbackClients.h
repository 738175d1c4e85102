#pragma once

#include <atomic>
#include <string>
#include <thread>

// Clients of the loopback listener that behave as no browser should: they connect and say nothing, or send
// their request a byte at a time and never finish it; and a probe for whether anything listens.
namespace zarn::test {

/// True when a connection to 127.0.0.1:`port` is refused: nothing listens there.
bool connectionRefused(int port);

/// A socket connected to 127.0.0.1:`port` that sends nothing, as a browser's pre-connected spare socket.
class IdleConnection {
public:
  explicit IdleConnection(int port);
  ~IdleConnection();
  IdleConnection(IdleConnection&& other) noexcept;
  IdleConnection(const IdleConnection&) = delete;
  IdleConnection& operator=(const IdleConnection&) = delete;

  bool connected() const { return socket_ >= 0; }

private:
  int socket_ = -1;
};

/// Sends a request to "/" one byte a second and never completes it, until the server closes the connection or
/// a generous bound runs out.
class TricklingClient {
public:
  explicit TricklingClient(int port);
  /// Stops sending and closes the connection.
  ~TricklingClient();
  TricklingClient(const TricklingClient&) = delete;
  TricklingClient& operator=(const TricklingClient&) = delete;

  /// Waits until the first byte went out; false when the connection failed.
  bool waitUntilSending();
  /// Waits until the client stopped; true when the server closed the connection, false when the client gave up.
  bool waitUntilCut();
  /// The client has stopped because its bound ran out, with the connection still open.
  bool gaveUp() const { return gaveUp_; }

private:
  void trickle();

  int socket_ = -1;
  std::atomic<bool> sending_{false};
  std::atomic<bool> cut_{false};
  std::atomic<bool> gaveUp_{false};
  std::atomic<bool> closing_{false};
  std::thread thread_;
};

} // namespace zarn::test
