#include "signin/LoopbackListener.h"

#include "signin/ConnectionThreads.h"

#include <system_error>

namespace zarn {

namespace {

constexpr const char* kLoopbackAddress = "127.0.0.1";
constexpr const char* kRedirectPath = "/";
constexpr int kNotFound = 404;

} // namespace

std::string loopbackRedirectUri(std::int32_t port) {
  return std::string("http://") + kLoopbackAddress + ":" + std::to_string(port);
}

std::unique_ptr<LoopbackListener> LoopbackListener::open(Handler redirectHandler) {
  std::unique_ptr<LoopbackListener> listener(new LoopbackListener());
  listener->port_ = listener->server_.bindToAnyPort(kLoopbackAddress);
  if (listener->port_ < 1) return nullptr;
  listener->server_.Get(kRedirectPath, [handler = std::move(redirectHandler)](const httplib::Request& request,
                                                                              httplib::Response& response) {
    // The library serves HEAD through GET routes; only a GET may deliver a code.
    if (request.method != "GET") {
      response.status = kNotFound;
      return;
    }
    handler(request, response);
  });
  auto connectionThreads = std::make_unique<ConnectionThreads>(CPPHTTPLIB_THREAD_POOL_COUNT);
  if (!connectionThreads->started()) {
    listener->server_.closeWithoutListening();
    return nullptr;
  }
  // The accept loop asks for its pool once, when it starts, and deletes it when it ends.
  listener->server_.new_task_queue = [pool = connectionThreads.get()]() -> httplib::TaskQueue* { return pool; };
  try {
    listener->thread_ = std::thread([server = &listener->server_] {
      server->listen_after_bind();
      // A loop that ended by itself (a failed accept) closed only its own descriptor of the socket.
      server->stopServing();
    });
  } catch (const std::system_error&) {
    listener->server_.closeWithoutListening();
    return nullptr;
  }
  // Once the thread runs, the accept loop always starts (the destructor waits for it), so it takes the pool.
  connectionThreads.release();
  return listener;
}

LoopbackListener::~LoopbackListener() {
  if (!thread_.joinable()) return;
  stop();
  thread_.join();
}

} // namespace zarn
