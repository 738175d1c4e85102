#include "devtls/ServerThread.h"

#include <chrono>

namespace zarn::devtls {

ServerThread::ServerThread(httplib::Server& server) : server_(server) {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    port_ = 0;
    return;
  }
  // The accept loop makes its connection threads only after it reports running; a test that then stops threads
  // from starting must not catch the server half made, so wait for the pool too.
  server_.new_task_queue = [this, makeQueue = server_.new_task_queue] {
    httplib::TaskQueue* queue = makeQueue();
    poolReady_ = true;
    return queue;
  };
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing before the accept loop runs, so wait for it here rather than in the destructor.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(server_.is_running() && poolReady_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ServerThread::~ServerThread() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

} // namespace zarn::devtls
