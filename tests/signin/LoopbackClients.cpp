#include "LoopbackClients.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace zarn::test {

namespace {

constexpr auto kByteInterval = std::chrono::seconds(1);
/// Far beyond any bound the listener may give a client: reaching it means the listener never cut.
constexpr auto kGiveUpAfter = std::chrono::seconds(30);
constexpr auto kWaitStep = std::chrono::milliseconds(5);
/// A request line that never ends: the query goes on for as long as the client sends.
constexpr const char* kEndlessRequest = "GET /?code=";

int connectToLoopback(int port) {
  // SOCK_CLOEXEC keeps the socket out of programs this process starts; any failure gives -1, with
  // the socket already closed.
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

/// Waits up to `bound` for the peer to close the connection; true when it did.
bool closedByPeer(int socket, std::chrono::milliseconds bound) {
  pollfd watched{socket, POLLIN, 0};
  // A time-out or poll error counts as not closed. Readable with recv giving 0 (orderly close) or
  // an error counts as closed, while a byte of data does not.
  if (poll(&watched, 1, static_cast<int>(bound.count())) <= 0) return false;
  char byte;
  return recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}

} // namespace

bool connectionRefused(int port) {
  const int socket = connectToLoopback(port);
  // errno is taken at once, so only a refused connect counts; a failed socket() or any other error
  // gives false.
  const int connectError = errno;
  if (socket >= 0) close(socket);
  return socket < 0 && connectError == ECONNREFUSED;
}

IdleConnection::IdleConnection(int port) : socket_(connectToLoopback(port)) {}

IdleConnection::~IdleConnection() {
  if (socket_ >= 0) close(socket_);
}

IdleConnection::IdleConnection(IdleConnection&& other) noexcept : socket_(std::exchange(other.socket_, -1)) {}

TricklingClient::TricklingClient(int port) : socket_(connectToLoopback(port)) {
  if (socket_ >= 0) thread_ = std::thread(&TricklingClient::trickle, this);
}

TricklingClient::~TricklingClient() {
  // closing_ is seen before the next byte, so the join waits at most about one byte interval, and
  // the socket closes only after the thread stopped using it.
  closing_ = true;
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) close(socket_);
}

void TricklingClient::trickle() {
  const std::string start = kEndlessRequest;
  const auto giveUpAt = std::chrono::steady_clock::now() + kGiveUpAfter;
  for (std::size_t sent = 0; !closing_; ++sent) {
    const char byte = sent < start.size() ? start[sent] : 'a';
    // MSG_NOSIGNAL makes a write to a closed connection fail instead of raising SIGPIPE, and that
    // failure ends the loop as a cut.
    if (send(socket_, &byte, 1, MSG_NOSIGNAL) != 1) break;
    sending_ = true;
    if (closedByPeer(socket_, std::chrono::duration_cast<std::chrono::milliseconds>(kByteInterval))) break;
    if (std::chrono::steady_clock::now() > giveUpAt) {
      gaveUp_ = true;
      return;
    }
  }
  // A failed send or a peer close sets cut_; a stop from the destructor leaves it false, as does
  // giving up, which returns before this line.
  cut_ = !closing_;
}

bool TricklingClient::waitUntilSending() {
  while (socket_ >= 0 && !sending_ && !cut_) std::this_thread::sleep_for(kWaitStep);
  return sending_;
}

bool TricklingClient::waitUntilCut() {
  // Joining blocks until the peer closes or, at worst, the 30-second give-up bound plus one
  // interval.
  if (thread_.joinable()) thread_.join();
  return cut_;
}

} // namespace zarn::test
