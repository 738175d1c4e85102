#pragma once

#include "platform/bounded_connection.h"

#include <httplib.h>

namespace zarn {

/// The HTTP server behind the loopback listener, made so that no local program can hold it: every connection
/// carries one request and is answered with "Connection: close"; a connection that has sent nothing is let go
/// within a tenth of a second and a request that does not arrive whole within two seconds is cut; and
/// `interrupt` ends every connection at once, so that stopping never waits for a client.
class LoopbackServer final : public httplib::Server {
public:
  LoopbackServer();

  /// Ends every connection, present and future, without waiting; the accept loop still needs `stop`.
  void interrupt() { interrupted_.raise(); }
  /// Closes the bound socket of a server whose accept loop will never run; the library closes it only from there.
  void closeWithoutListening();

private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionAlarm interrupted_;
};

} // namespace zarn
