#include "platform/bounded_connection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn {

namespace {

constexpr int kDeferAcceptSeconds = 1;

/// The numeric address and port of a socket address; "" and -1 for any other family.
void describeAddress(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    ip = text;
    port = ntohs(v6.sin6_port);
  } else {
    ip.clear();
    port = -1;
  }
}

} // namespace

ConnectionAlarm::ConnectionAlarm() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ConnectionAlarm::~ConnectionAlarm() {
  if (descriptor_ >= 0) close(descriptor_);
}

void ConnectionAlarm::raise() {
  raised_ = true;
  if (descriptor_ < 0) return;
  // Nobody reads the counter, so the descriptor stays readable for every later wait as well.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(descriptor_, &one, sizeof one);
}

BoundedConnection::BoundedConnection(socket_t socket, const ConnectionAlarm& alarm, Clock::time_point deadline)
    : socket_(socket), alarm_(alarm), deadline_(deadline) {}

BoundedConnection::~BoundedConnection() {
  shutdown(socket_, SHUT_RDWR);
  close(socket_);
}

bool BoundedConnection::waitUntil(short events, Clock::time_point until, bool alarmEnds) const {
  for (;;) {
    if (alarmEnds && alarm_.raised()) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    // A negative descriptor is left out of the poll.
    pollfd watched[2] = {{socket_, events, 0}, {alarmEnds ? alarm_.descriptor() : -1, POLLIN, 0}};
    const int ready = poll(watched, 2, static_cast<int>(std::min<std::int64_t>(left.count(), INT32_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || watched[1].revents != 0) return false;
    // An error or hang-up also ends the wait: the read or write that follows reports it.
    return watched[0].revents != 0;
  }
}

bool BoundedConnection::waitForData(std::chrono::milliseconds bound) const {
  return bufferStart_ < bufferEnd_ ||
         waitUntil(POLLIN, std::min(deadline_, Clock::now() + bound), /*alarmEnds=*/true);
}

bool BoundedConnection::is_readable() const {
  return bufferStart_ < bufferEnd_ || waitUntil(POLLIN, deadline_, /*alarmEnds=*/true);
}

bool BoundedConnection::is_writable() const {
  // Only an answer is written: the request has come whole, and the client waits for the page.
  return waitUntil(POLLOUT, deadline_, /*alarmEnds=*/false);
}

ssize_t BoundedConnection::read(char* ptr, size_t size) {
  if (bufferStart_ == bufferEnd_) {
    if (!is_readable()) return -1;
    ssize_t received;
    do {
      received = recv(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received <= 0) return received;
    bufferStart_ = 0;
    bufferEnd_ = static_cast<std::size_t>(received);
  }
  const std::size_t count = std::min(size, bufferEnd_ - bufferStart_);
  std::memcpy(ptr, buffer_.data() + bufferStart_, count);
  bufferStart_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t BoundedConnection::write(const char* ptr, size_t size) {
  if (!is_writable()) return -1;
  ssize_t sent;
  do {
    // Never blocks past the wait above; a client that has gone must not raise SIGPIPE in the launcher.
    sent = send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  return sent;
}

void BoundedConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) address.ss_family = AF_UNSPEC;
  describeAddress(address, ip, port);
}

void BoundedConnection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) address.ss_family = AF_UNSPEC;
  describeAddress(address, ip, port);
}

void deferAcceptUntilData(socket_t listeningSocket) {
  const int seconds = kDeferAcceptSeconds;
  setsockopt(listeningSocket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
}

} // namespace zarn
