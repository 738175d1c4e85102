#include "platform/request_stop.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn {

namespace {
/// Ends the connection's reads: a wait for data wakes with end-of-stream and a connect in progress is abandoned.
/// Only the reading side, so that the client's closing notice cannot raise SIGPIPE. Linux keeps a shutdown made
/// before connect, so a socket stopped that early reads end-of-stream as soon as it connects.
void endReads(int socket) {
  ::shutdown(socket, SHUT_RD);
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
  connection_ = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
  // Without a duplicate the connection cannot be ended later, but one stopped already still is.
  if (stopped_) endReads(socket);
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
