#include "devtls/ServerThread.h"

#include <chrono>

namespace zarn::devtls {

ServerThread::ServerThread(httplib::Server& server) : server_(server) {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    port_ = 0;
    return;
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing before the accept loop runs, so wait for it here rather than in the destructor.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ServerThread::~ServerThread() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

} // namespace zarn::devtls
