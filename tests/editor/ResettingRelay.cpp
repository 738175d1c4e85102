/*
 * Runs a loopback TLS relay whose one background thread accepts connections one after another. For
 * each connection it reads a single HTTP request, forwards it to the update server's port through
 * the HTTPS client, and writes the answer back. Before writing, it replaces the update server's
 * address in the body with its own port. The constructor loads the certificate, binds an ephemeral
 * port and only then starts the thread. The destructor shuts the listener to end that thread
 * before freeing anything. When a target matches a configured prefix, the relay waits for the
 * answer to leave, ends the connection with a reset and counts it.
 */
#include "ResettingRelay.h"

#include "platform/https_client.h"
#include "update_server/UpdateServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarn::test {

namespace {

// Both bounds given to the HTTPS client for each forwarded request are ten seconds.
constexpr RequestTimeouts kRelayTimeouts{std::chrono::seconds(10), std::chrono::seconds(10)};
/// Bounds the wait until the client's side has taken in the whole answer.
constexpr auto kDeliveryBound = std::chrono::seconds(10);

// The parts of one request that the relay forwards: method and target from the request line, the
// Content-Type value, and exactly the body bytes read for it.
struct Request {
  std::string method;
  std::string target;
  std::string contentType;
  std::string body;
};

// Takes its argument by value and returns the lowered copy. The cast to unsigned char keeps
// std::tolower defined for bytes above 127.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

/// The value of header `name` (lower case) in the header block `head`; "" when absent.
std::string headerValue(const std::string& head, const std::string& name) {
  std::istringstream lines(head);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    // Header names compare without regard to case. The first matching line wins, and lines without
    // a colon are skipped.
    if (colon == std::string::npos || lowerCase(line.substr(0, colon)) != name) continue;
    const std::size_t start = line.find_first_not_of(' ', colon + 1);
    // The end stops before the '\r' that getline leaves on CRLF lines. For "Content-Length: 42\r",
    // the colon is at 14, start is 16, end is 17, and the value is "42".
    const std::size_t end = line.find_last_not_of("\r ");
    // "Name:" with nothing after it gives start npos, and "Name: \r" gives end 1 below start 3.
    // Both yield an empty value.
    return start == std::string::npos || end < start ? std::string() : line.substr(start, end - start + 1);
  }
  return {};
}

/// Reads one request: its head, then as many body bytes as it declares. False when the client sent less.
bool readRequest(SSL* tls, Request& request) {
  std::string received;
  char buffer[16384];
  std::size_t headEnd = std::string::npos;
  // Reads until the blank line that ends the head appears. Anything received past it already
  // belongs to the body.
  while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
    const int got = SSL_read(tls, buffer, sizeof buffer);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  // The head keeps the CRLF of its last header line, so headerValue still sees that line whole.
  const std::string head = received.substr(0, headEnd + 2);
  std::istringstream requestLine(head);
  requestLine >> request.method >> request.target;
  request.contentType = headerValue(head, "content-type");
  const std::string length = headerValue(head, "content-length");
  // Without a Content-Length header, no body is expected.
  const std::size_t declared = length.empty() ? 0 : std::stoul(length);
  // The body starts after the four bytes of the blank line. With the blank line found at 100, the
  // body starts at 104.
  request.body = received.substr(headEnd + 4);
  // Keeps reading until the declared length is reached. A read that ends or fails first makes the
  // whole request count as not received.
  while (request.body.size() < declared) {
    const int got = SSL_read(tls, buffer, sizeof buffer);
    if (got <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

bool writeAll(SSL* tls, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    // Pieces of at most 64 KiB keep the int given to SSL_write in range. A partial write only
    // advances by the bytes it took.
    const std::size_t piece = std::min<std::size_t>(bytes.size() - sent, 65536);
    const int wrote = SSL_write(tls, bytes.data() + sent, static_cast<int>(piece));
    // Any failed or zero write stops here. serve then closes normally instead of resetting.
    if (wrote <= 0) return false;
    sent += static_cast<std::size_t>(wrote);
  }
  return true;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // rewritten again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

/// Waits until every byte written to `connection` has been acknowledged by the peer, so that the reset that
/// follows cannot discard any of the answer.
void waitUntilDelivered(int connection) {
  // The ten-second bound keeps a peer that never acknowledges from holding the accept thread
  // forever.
  const auto deadline = std::chrono::steady_clock::now() + kDeliveryBound;
  int unacknowledged = 0;
  // SIOCOUTQ gives the bytes still held in the send queue. An ioctl failure ends the wait at once,
  // as does an empty queue. The loop polls every 50 microseconds.
  while (::ioctl(connection, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    ::usleep(50);
  }
}

} // namespace

// The SSL context is made in the initializer. A missing certificate chain or private key throws
// before any socket exists.
ResettingRelay::ResettingRelay(const devtls::TlsFiles& tls, int targetPort, std::vector<std::string> resetAfter)
    : targetPort_(targetPort), resetAfter_(std::move(resetAfter)), context_(SSL_CTX_new(TLS_server_method())) {
  if (!context_ || SSL_CTX_use_certificate_chain_file(context_, tls.serverCertificate.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, tls.serverKey.c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("the relay's certificate cannot be loaded");
  }
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is left at zero so the kernel picks a free one. getsockname then reads the chosen
  // port back into `address`.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the relay cannot listen");
  }
  // port_ is set before the thread starts and is never changed, so manifestUrl and the rewriting
  // in serve read the same value.
  port_ = ntohs(address.sin_port);
  // Started last, so the thread only sees a fully set up listener and context.
  thread_ = std::thread([this] { acceptConnections(); });
}

ResettingRelay::~ResettingRelay() {
  // Wakes the accept below, which then fails and ends the loop.
  ::shutdown(listener_, SHUT_RDWR);
  // Joins before closing the listener, so the thread never calls accept on a closed or reused
  // descriptor.
  thread_.join();
  ::close(listener_);
  SSL_CTX_free(context_);
}

// The update server's manifest URL form with the relay's port, so a client given it talks to the
// relay first.
std::string ResettingRelay::manifestUrl() const {
  return updateserver::UpdateServer::manifestUrl(port_);
}

// Serves connections strictly one at a time. Any failing accept ends the thread, including the one
// caused by the destructor's shutdown.
void ResettingRelay::acceptConnections() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    serve(connection);
  }
}

// A target resets when it starts with any listed prefix. An empty list never matches, and "/"
// matches every target.
bool ResettingRelay::resetsAfter(const std::string& target) const {
  return std::any_of(resetAfter_.begin(), resetAfter_.end(),
                     [&](const std::string& prefix) { return target.starts_with(prefix); });
}

void ResettingRelay::serve(int connection) {
  SSL* tls = SSL_new(context_);
  SSL_set_fd(tls, connection);
  Request request;
  bool reset = false;
  // A failed handshake or an incomplete request skips forwarding and ends with a normal TLS
  // shutdown.
  if (SSL_accept(tls) == 1 && readRequest(tls, request)) {
    const auto client = makeHttpsClient("127.0.0.1", static_cast<std::uint32_t>(targetPort_), kRelayTimeouts);
    // Only POST carries a body and content type onward. Every other method is forwarded as a GET.
    const httplib::Result answer = request.method == "POST"
                                       ? client->Post(request.target, request.body, request.contentType)
                                       : client->Get(request.target);
    // When the upstream request fails, the answer is an empty body with status 502 and type
    // text/plain.
    std::string body = answer ? answer->body : std::string();
    // Rewrites absolute URLs in the answer to the relay's port, so later requests made from that
    // answer also pass through the relay.
    replaceAll(body, "https://127.0.0.1:" + std::to_string(targetPort_), "https://127.0.0.1:" + std::to_string(port_));
    // Connection: close tells the client that this connection serves only this one answer.
    const std::string head = "HTTP/1.1 " + std::to_string(answer ? answer->status : 502) + " Relayed\r\n" +
                             "Content-Type: " + (answer ? answer->get_header_value("Content-Type") : "text/plain") +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    // Resets only when the whole answer was written and the target matches a prefix.
    reset = writeAll(tls, head + body) && resetsAfter(request.target);
  }
  if (reset) {
    // Waits first so the reset cannot discard answer bytes still queued for the client.
    waitUntilDelivered(connection);
    // The end of the stream first, as a server that closes does: the reset then finds the client's side half
    // closed, and its next write fails with EPIPE.
    ::shutdown(connection, SHUT_WR);
    // Lingering on with a zero timeout makes the close below send a TCP reset instead of an
    // orderly close.
    const linger abortive{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    // Counted before the close. Tests wait on this count because it can rise after the client's
    // run has ended.
    ++resets_;
  } else {
    // Only the non-reset path sends the TLS closing notice.
    SSL_shutdown(tls);
  }
  SSL_free(tls);
  ::close(connection);
}

} // namespace zarn::test
