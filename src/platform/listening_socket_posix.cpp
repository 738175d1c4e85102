#include "platform/listening_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn {

ListeningSocketStop::ListeningSocketStop(socket_t listening)
    : descriptor_(listening == INVALID_SOCKET ? INVALID_SOCKET : fcntl(listening, F_DUPFD_CLOEXEC, 0)) {}

ListeningSocketStop::~ListeningSocketStop() {
  stop();
}

void ListeningSocketStop::stop() {
  const socket_t descriptor = descriptor_.exchange(INVALID_SOCKET);
  if (descriptor == INVALID_SOCKET) return;
  // Shutting down a listening socket takes it out of the listening state for every descriptor that refers to it;
  // closing only this one would leave it listening through the server's.
  shutdown(descriptor, SHUT_RDWR);
  close(descriptor);
}

} // namespace zarn
