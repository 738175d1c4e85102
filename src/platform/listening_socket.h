#pragma once

#include <httplib.h>

#include <atomic>

// Stopping a server's listening socket from another thread than the one waiting in accept() on it.
namespace zarn {

/// A descriptor of its own on a listening socket. Through it the socket stops listening at once, while the
/// server's descriptor stays with the accept loop that may still be waiting on it: that loop sees its accept()
/// fail, closes its descriptor itself and ends, so no thread ever closes a descriptor number another one uses.
class ListeningSocketStop {
public:
  /// Duplicates `listening`; `ready` is false when that failed.
  explicit ListeningSocketStop(socket_t listening);
  /// Stops the listening, if that was not done yet.
  ~ListeningSocketStop();
  ListeningSocketStop(const ListeningSocketStop&) = delete;
  ListeningSocketStop& operator=(const ListeningSocketStop&) = delete;

  bool ready() const { return descriptor_ != INVALID_SOCKET; }

  /// Once it returns, the port refuses connections, connections not yet accepted are reset, and every accept()
  /// on the socket, waiting or still to come, fails. Closes this object's descriptor. Safe from any thread; only
  /// the first call does anything.
  void stop();

private:
  std::atomic<socket_t> descriptor_;
};

} // namespace zarn
