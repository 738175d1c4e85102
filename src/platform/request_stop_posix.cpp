#include "platform/request_stop.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn {

namespace {

/// Ends the connection's reads: a wait for data wakes with end-of-stream and a connect in progress is abandoned.
/// Only the reading side, so that the client's closing notice cannot raise SIGPIPE.
void endReads(int socket) {
  ::shutdown(socket, SHUT_RD);
}

/// Puts a file that is no socket in the place of a socket not yet connected: the client's connect fails at once,
/// even to a server that never answers it, and the client closes that file as it would have closed the socket.
void refuseConnection(int socket) {
  const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (nothing < 0 || ::dup3(nothing, socket, O_CLOEXEC) < 0) {
    // Linux keeps a shutdown made before connect: the connection then reads end-of-stream once it is made.
    endReads(socket);
  }
  if (nothing >= 0) ::close(nothing);
}

} // namespace

RequestStop::~RequestStop() {
  release();
}

void RequestStop::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  if (connection_ >= 0) endReads(connection_);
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
