#pragma once

#include <httplib.h>

#include <mutex>

// Ending a worker's HTTPS requests from another thread at once, whatever the request waits for.
namespace zarn {

/// A stop for the requests of one worker. A client watched by it has each new connection noted here; stop() ends
/// the noted connection (about to connect, connecting, in the handshake, or waiting for an answer that never comes)
/// and every connection made after it, until rearm(). It never waits for the request, so the UI thread may call it.
class RequestStop {
public:
  RequestStop() = default;
  ~RequestStop();
  RequestStop(const RequestStop&) = delete;
  RequestStop& operator=(const RequestStop&) = delete;

  /// Any thread.
  void stop();
  /// Lets connections through again; only while no watched request runs.
  void rearm();

  /// Notes `client`'s connections for the lifetime of the watch; the stop must outlive the client.
  class Watch {
  public:
    Watch(RequestStop& stop, httplib::ClientImpl& client);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

  private:
    RequestStop& stop_;
  };

private:
  void adopt(int socket);
  void release();

  std::mutex mutex_;
  bool stopped_ = false;
  /// Our duplicate of the newest watched connection: shutting it down ends that connection, and holding it keeps
  /// the descriptor number from going to another file while stop() may still use it. -1 when none.
  int connection_ = -1;
};

} // namespace zarn
