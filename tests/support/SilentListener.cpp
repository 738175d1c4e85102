#include "support/SilentListener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn::test {

namespace {
/// Room for every connection a test makes, so that each is taken at once and its handshake then gets no answer.
constexpr int kQueueLength = 256;
} // namespace

SilentListener::SilentListener(Queue queue) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Linux queues one connection more than the length asked for: with 0, the filler alone makes it full.
  ::listen(fd_, queue == Queue::Full ? 0 : kQueueLength);
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (queue == Queue::Full) {
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
}

SilentListener::~SilentListener() {
  if (filler_ >= 0) ::close(filler_);
  ::close(fd_);
}

bool SilentListener::waitForConnection(std::chrono::milliseconds timeout) const {
  pollfd waiting{fd_, POLLIN, 0};
  return ::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
}

} // namespace zarn::test
