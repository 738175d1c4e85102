#pragma once

#include "platform/bounded_connection.h"
#include "platform/listening_socket.h"

#include <httplib.h>

#include <optional>

namespace zarn {

/// The HTTP server behind the loopback listener, made so that no local program can hold it: every connection
/// carries one request and is answered with "Connection: close"; a connection that has sent nothing is let go
/// within a tenth of a second and a request that does not arrive whole within two seconds is cut; and stopping
/// closes the port and ends every connection still waiting for its request at once, so that it never waits for
/// a client. An answer already being written is finished, within the same two seconds.
class LoopbackServer final : public httplib::Server {
public:
  LoopbackServer();

  /// Binds to a port of `host` that the system chooses, as `bind_to_any_port`; the port, or -1 on failure.
  int bindToAnyPort(const char* host);
  /// Closes the port at once and ends the connections that wait for their request; the accept loop, running or
  /// still to start, then ends by itself. Returns without waiting; safe from any thread, and later calls do
  /// nothing.
  void stopServing();
  /// Closes the bound socket of a server whose accept loop will never run; the library closes it only from there.
  void closeWithoutListening();

private:
  bool process_and_close_socket(socket_t sock) override;

  std::optional<ListeningSocketStop> listening_;
  ConnectionAlarm interrupted_;
};

} // namespace zarn
