#include "support/ConnectDelay.h"

#include <atomic>
#include <dlfcn.h>
#include <sys/socket.h>
#include <thread>

namespace {

std::atomic<std::chrono::milliseconds::rep> delayMilliseconds{0};
std::atomic<int> delayed{0};

using ConnectFunction = int (*)(int, const sockaddr*, socklen_t);

} // namespace

namespace zarn::test {

void delayConnects(std::chrono::milliseconds delay) {
  delayMilliseconds = delay.count();
}

int delayedConnects() {
  return delayed;
}

} // namespace zarn::test

extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
  // The next definition in the search order: the C library's, or a sanitizer's that calls it.
  static const auto next = reinterpret_cast<ConnectFunction>(::dlsym(RTLD_NEXT, "connect"));
  const std::chrono::milliseconds delay(delayMilliseconds.load());
  if (delay.count() > 0) {
    ++delayed;
    std::this_thread::sleep_for(delay);
  }
  return next(socket, address, length);
}
