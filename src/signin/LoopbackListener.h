#pragma once

#include "signin/LoopbackServer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zarn {

/// The address the provider sends the browser back to: "http://127.0.0.1:" and the port, with no path.
/// The authorization request and the code exchange must carry the very same text.
std::string loopbackRedirectUri(std::int32_t port);

/// One sign-in attempt's listener: a server on a port of 127.0.0.1 that the operating system chooses, whose
/// only route is GET "/", with its accept loop on a thread of its own.
class LoopbackListener {
public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  /// Binds, registers `redirectHandler` for GET "/" and starts the accept loop; none when binding failed or
  /// the thread could not be started.
  static std::unique_ptr<LoopbackListener> open(Handler redirectHandler);

  /// Stops, then joins the listener thread, which returns once its connection threads have finished.
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::int32_t port() const { return port_; }
  /// Closes the port before it returns and ends the connections still waiting for their request; answers
  /// already being written are finished. The accept loop, running or not yet started, then ends by itself.
  /// Returns without waiting; later calls do nothing.
  void stop() { server_.stopServing(); }

private:
  LoopbackListener() = default;

  LoopbackServer server_;
  std::int32_t port_ = -1;
  std::thread thread_;
};

} // namespace zarn
