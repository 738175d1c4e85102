#pragma once

#include <httplib.h>

#include <atomic>
#include <thread>

namespace zarn::devtls {

/// Runs an httplib server's accept loop on its own thread, bound to 127.0.0.1 on a port the system chooses.
/// The constructor returns once the server accepts connections; the destructor stops it and joins the thread.
class ServerThread {
public:
  explicit ServerThread(httplib::Server& server);
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  /// The bound port; 0 when binding failed.
  int port() const { return port_; }

private:
  httplib::Server& server_;
  int port_ = 0;
  std::atomic<bool> poolReady_ = false;
  std::thread thread_;
};

} // namespace zarn::devtls
