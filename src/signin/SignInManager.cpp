#include "signin/SignInManager.h"

#include "platform/digest.h"
#include "platform/encoding.h"
#include "platform/shell.h"
#include "signin/LoopbackListener.h"
#include "signin/OAuthRequests.h"
#include "state/LauncherSettings.h"

#include <system_error>
#include <utility>

namespace zarn {

namespace {

constexpr std::int32_t kCodeVerifierBytes = 48;
constexpr std::int32_t kStateBytes = 16;

constexpr const char* kPrepareFailed = "Failed to prepare the sign-in request.";
constexpr const char* kListenerFailed = "Could not open the local sign-in listener.";
constexpr const char* kWorkerFailed = "Could not start the sign-in.";

} // namespace

SignInManager::SignInManager(std::string clientIdValue, std::string clientSecretValue,
                             LauncherSettings& settingsStore, OAuthEndpoints endpointsValue)
    : userName(settingsStore.userName()),
      userEmail(settingsStore.userEmail()),
      clientId(std::move(clientIdValue)),
      clientSecret(std::move(clientSecretValue)),
      settings(settingsStore),
      endpoints(std::move(endpointsValue)) {}

SignInManager::~SignInManager() {
  stopListener();
  abandonWorker();
}

void SignInManager::beginSignIn() {
  stopListener();
  // Joined before the slot is cleared, so whatever the old worker published goes as well.
  joinWorker();
  {
    std::lock_guard lock(mutex);
    ++generation;
    result = SignInResult{};
    pendingCode.clear();
  }
  errorMessage.clear();
  state = SignInState::SigningIn;

  codeVerifier = randomToken(kCodeVerifierBytes);
  oauthState = randomToken(kStateBytes);
  const std::string codeChallenge = base64UrlEncode(sha256Digest(codeVerifier));
  if (codeVerifier.empty() || codeChallenge.empty() || oauthState.empty()) {
    state = SignInState::SignedOut;
    errorMessage = kPrepareFailed;
    return;
  }

  if (!openListener()) {
    state = SignInState::SignedOut;
    errorMessage = kListenerFailed;
    return;
  }
  openUrl(authorizationUrl(endpoints, clientId, loopbackRedirectUri(listenerPort), codeChallenge, oauthState));
}

void SignInManager::cancel() {
  stopListener();
  abandonWorker();
  state = SignInState::SignedOut;
  errorMessage.clear();
}

void SignInManager::signOut() {
  stopListener();
  abandonWorker();
  settings.clearAuth();
  settings.save();
  userName.clear();
  userEmail.clear();
  errorMessage.clear();
  state = SignInState::SignedOut;
}

void SignInManager::restoreSession() {
  const std::string refreshToken = settings.refreshToken();
  if (refreshToken.empty()) {
    state = SignInState::SignedOut;
    return;
  }
  errorMessage.clear();
  state = SignInState::Restoring;
  joinWorker();
  {
    std::lock_guard lock(mutex);
    result = SignInResult{};
  }
  startWorker({}, refreshToken, /*restoreMode=*/true, {});
}

void SignInManager::poll() {
  std::string code;
  SignInResult taken;
  {
    std::lock_guard lock(mutex);
    if (!pendingCode.empty()) code = std::exchange(pendingCode, std::string());
    if (result.ready) taken = std::exchange(result, SignInResult{});
  }

  if (!code.empty()) {
    // The exchange must name the very redirect URI that the authorization request carried.
    const std::string redirectUri = loopbackRedirectUri(listenerPort);
    stopListener();
    startWorker(code, {}, /*restoreMode=*/false, redirectUri);
  }

  if (!taken.ready) return;
  if (!taken.ok) {
    errorMessage = taken.errorMessage;
    state = SignInState::SignedOut;
    return;
  }
  // A token answer without a refresh token keeps the one stored before.
  if (!taken.refreshToken.empty()) settings.setRefreshToken(taken.refreshToken);
  settings.setUserName(taken.userName);
  settings.setUserEmail(taken.userEmail);
  settings.save();
  userName = taken.userName;
  userEmail = taken.userEmail;
  errorMessage.clear();
  state = SignInState::SignedIn;
}

std::int32_t SignInManager::currentGeneration() const {
  std::lock_guard lock(mutex);
  return generation;
}

void SignInManager::startWorker(const std::string& code, const std::string& refreshToken, bool restoreMode,
                                const std::string& redirectUri) {
  // A restore started while the listener was still up may still run when its code arrives; a thread object
  // that holds a thread cannot take another one.
  joinWorker();
  try {
    // Only this thread writes the generation, so it may read it without the lock.
    workerThread = std::thread(&SignInManager::runWorker, this, code, refreshToken, restoreMode, generation,
                               redirectUri, codeVerifier);
  } catch (const std::system_error&) {
    state = SignInState::SignedOut;
    errorMessage = kWorkerFailed;
  }
}

void SignInManager::abandonWorker() {
  {
    std::lock_guard lock(mutex);
    ++generation;
  }
  joinWorker();
}

void SignInManager::joinWorker() {
  if (workerThread.joinable()) workerThread.join();
}

} // namespace zarn
