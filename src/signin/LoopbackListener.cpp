#include "signin/LoopbackListener.h"

#include "signin/SignInManager.h"

#include <httplib.h>

#include <chrono>

namespace zarn {

namespace {

constexpr const char* kLoopbackAddress = "127.0.0.1";
constexpr auto kStopRetryInterval = std::chrono::milliseconds(1);

constexpr const char* kStateMismatch = "The sign-in response did not match this launcher session.";
constexpr const char* kNoCode = "Google did not return a sign-in code.";

// The same page for every outcome: the launcher itself shows whether the sign-in worked.
constexpr const char* kAnswerPage =
    "<!DOCTYPE html><html><head><title>ZARN</title></head><body style=\"font-family:sans-serif;"
    "background:#0b1020;color:#e8ecf4;display:flex;align-items:center;justify-content:center;height:100vh;"
    "margin:0\"><div style=\"text-align:center\"><h2>Sign-in complete</h2><p>You can close this tab and return "
    "to ZARN Launcher.</p></div></body></html>";

} // namespace

std::string loopbackRedirectUri(std::int32_t port) {
  return std::string("http://") + kLoopbackAddress + ":" + std::to_string(port);
}

bool SignInManager::openListener() {
  listener = std::make_unique<httplib::Server>();
  listenerPort = listener->bind_to_any_port(kLoopbackAddress);
  if (listenerPort < 1) {
    listenerPort = -1;
    listener.reset();
    return false;
  }
  listener->Get("/", [this](const httplib::Request& request, httplib::Response& response) {
    handleRedirect(request, response);
  });
  acceptLoopEnded = false;
  listenerThread = std::thread([server = listener.get(), this] {
    server->listen_after_bind();
    acceptLoopEnded = true;
  });
  return true;
}

void SignInManager::stopListener() {
  if (listenerThread.joinable()) {
    if (listener) endAcceptLoop();
    // The accept loop returns only after its connection threads have finished.
    listenerThread.join();
  }
  listener.reset();
  listenerPort = 0;
}

void SignInManager::endAcceptLoop() {
  // Server::stop does nothing until the accept loop runs, so a stop that comes too early is repeated; once
  // the loop has stopped, a further stop does nothing.
  for (;;) {
    listener->stop();
    if (acceptLoopEnded) return;
    std::this_thread::sleep_for(kStopRetryInterval);
  }
}

void SignInManager::handleRedirect(const httplib::Request& request, httplib::Response& response) {
  const std::string code = request.get_param_value("code");
  const std::string returnedState = request.get_param_value("state");
  const std::string error = request.get_param_value("error");

  std::lock_guard lock(mutex);
  if (!error.empty()) {
    storeRedirectFailure("Google sign-in was not completed (" + error + ").");
  } else if (returnedState != oauthState) {
    storeRedirectFailure(kStateMismatch);
  } else if (!code.empty()) {
    pendingCode = code;
  } else {
    storeRedirectFailure(kNoCode);
  }
  response.set_content(kAnswerPage, "text/html");
}

void SignInManager::storeRedirectFailure(const std::string& text) {
  result = SignInResult{};
  result.ready = true;
  result.errorMessage = text;
}

} // namespace zarn
