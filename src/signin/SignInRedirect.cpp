#include "signin/LoopbackListener.h"
#include "signin/SignInManager.h"

#include <httplib.h>

namespace zarn {

namespace {

constexpr const char* kStateMismatch = "The sign-in response did not match this launcher session.";
constexpr const char* kNoCode = "Google did not return a sign-in code.";

// The same page for every outcome: the launcher itself shows whether the sign-in worked.
constexpr const char* kAnswerPage =
    "<!DOCTYPE html><html><head><title>ZARN</title></head><body style=\"font-family:sans-serif;"
    "background:#0b1020;color:#e8ecf4;display:flex;align-items:center;justify-content:center;height:100vh;"
    "margin:0\"><div style=\"text-align:center\"><h2>Sign-in complete</h2><p>You can close this tab and return "
    "to ZARN Launcher.</p></div></body></html>";

} // namespace

bool SignInManager::openListener() {
  const std::uint32_t serial = ++openedListeners;
  {
    std::lock_guard lock(mutex);
    acceptingListener = serial;
  }
  listener = LoopbackListener::open([this, serial](const httplib::Request& request, httplib::Response& response) {
    handleRedirect(serial, request, response);
  });
  listenerPort = listener ? listener->port() : -1;
  return listener != nullptr;
}

void SignInManager::stopListener() {
  if (listener) {
    {
      // A connection of this listener that is still being served may store nothing from now on.
      std::lock_guard lock(mutex);
      acceptingListener = 0;
    }
    // Its port is closed before this returns; its connection threads are joined off the UI thread.
    listenerReaper.retire(std::move(listener));
  }
  listenerPort = 0;
}

void SignInManager::handleRedirect(std::uint32_t listenerSerial, const httplib::Request& request,
                                   httplib::Response& response) {
  const std::string code = request.get_param_value("code");
  const std::string returnedState = request.get_param_value("state");
  const std::string error = request.get_param_value("error");

  const PublishLock lock(mutex, changeListener);
  response.set_content(kAnswerPage, "text/html");
  if (listenerSerial != acceptingListener) return;
  if (!error.empty()) {
    storeRedirectFailure("Google sign-in was not completed (" + error + ").");
  } else if (returnedState != oauthState) {
    storeRedirectFailure(kStateMismatch);
  } else if (!code.empty()) {
    pendingCode = code;
  } else {
    storeRedirectFailure(kNoCode);
  }
}

void SignInManager::storeRedirectFailure(const std::string& text) {
  result = SignInResult{};
  result.ready = true;
  result.errorMessage = text;
}

} // namespace zarn
