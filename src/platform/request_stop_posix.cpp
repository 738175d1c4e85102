#include "platform/request_stop.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn {

namespace {

/// Binds a socket that has no address yet to a port of the loopback address of its family, so that listening on
/// it never opens a port to the network. False when it cannot (it is bound already, or connecting).
bool bindToLoopback(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  if (address.ss_family == AF_INET6) {
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    return ::bind(socket, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
  }
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::bind(socket, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
}

/// Ends the connection of `socket` at whatever point it is. Connected, its reads end: a wait for data wakes with
/// end-of-stream (only the reading side, so that the client's closing notice cannot raise SIGPIPE). Connecting,
/// the connect is abandoned. Not yet connecting, shutdown() fails with ENOTCONN and cannot shorten a connect that
/// gets no answer; the socket then becomes a listening one, on which the connect fails at once with EISCONN.
void endConnection(int socket) {
  if (::shutdown(socket, SHUT_RD) == 0 || errno != ENOTCONN) return;
  if (bindToLoopback(socket) && ::listen(socket, 0) == 0) return;
  // The connect began in between, so that the socket could no longer listen: it is abandoned now.
  ::shutdown(socket, SHUT_RD);
}

/// Puts a file that is no socket in the place of a socket not yet connected: the client's connect fails at once,
/// even to a server that never answers it, and the client closes that file as it would have closed the socket.
void refuseConnection(int socket) {
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing < 0 || ::dup3(nothing, socket, O_CLOEXEC) < 0) endConnection(socket);
  if (nothing >= 0) ::close(nothing);
}

} // namespace

RequestStop::~RequestStop() {
  release();
}

void RequestStop::stop() {
  std::lock_guard lock(mutex_);
  // The first stop has ended the noted connection for good; a shutdown of a socket made to listen would make it a
  // closed one again.
  if (stopped_) return;
  stopped_ = true;
  if (connection_ >= 0) endConnection(connection_);
}

void RequestStop::rearm() {
  std::lock_guard lock(mutex_);
  stopped_ = false;
}

void RequestStop::adopt(int socket) {
  std::lock_guard lock(mutex_);
  if (connection_ >= 0) ::close(connection_);
  connection_ = -1;
  if (stopped_) {
    refuseConnection(socket);
    return;
  }
  // Without a duplicate this connection cannot be ended later; the request then runs to its time-out.
  connection_ = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
}

void RequestStop::release() {
  std::lock_guard lock(mutex_);
  if (connection_ >= 0) ::close(connection_);
  connection_ = -1;
}

RequestStop::Watch::Watch(RequestStop& stop, httplib::ClientImpl& client) : stop_(stop) {
  // The client calls this on the requesting thread, for each socket it creates, before connecting it.
  client.set_socket_options([&stop](socket_t socket) { stop.adopt(socket); });
}

RequestStop::Watch::~Watch() {
  stop_.release();
}

} // namespace zarn
