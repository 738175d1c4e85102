#include "signin/LoopbackServer.h"

#include <chrono>

namespace zarn {

namespace {

/// Connections are handed over once they carry data (or after a second of silence), so a request is already
/// there; one that is not is a browser's spare socket or a client that holds on, and gives its thread back.
constexpr auto kFirstByteBound = std::chrono::milliseconds(100);
/// A browser sends its whole request at once over the loopback; anything slower is not waited for.
constexpr auto kRequestBound = std::chrono::seconds(2);

} // namespace

LoopbackServer::LoopbackServer() {
  set_socket_options([](socket_t listening) {
    httplib::default_socket_options(listening);
    deferAcceptUntilData(listening);
  });
}

int LoopbackServer::bindToAnyPort(const char* host) {
  const int port = bind_to_any_port(host);
  if (port < 1) return -1;
  listening_.emplace(svr_sock_);
  if (listening_->ready()) return port;
  closeWithoutListening();
  return -1;
}

void LoopbackServer::stopServing() {
  // The library's own stop closes the descriptor that its accept loop may be about to use, and does nothing
  // before the loop runs; shutting the socket down through a descriptor of our own has neither flaw.
  if (listening_) listening_->stop();
  interrupted_.raise();
}

void LoopbackServer::closeWithoutListening() {
  listening_.reset();
  const socket_t bound = svr_sock_.exchange(INVALID_SOCKET);
  if (bound != INVALID_SOCKET) httplib::detail::close_socket(bound);
}

bool LoopbackServer::process_and_close_socket(socket_t sock) {
  BoundedConnection connection(sock, interrupted_, BoundedConnection::Clock::now() + kRequestBound);
  if (!connection.waitForData(kFirstByteBound)) return false;
  bool closedByClient = false;
  return process_request(connection, /*close_connection=*/true, closedByClient, nullptr);
}

} // namespace zarn
