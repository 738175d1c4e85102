#include "signin/OAuthRequests.h"
#include "signin/SignInManager.h"

#include <utility>

namespace zarn {

void SignInManager::runWorker(std::string code, std::string refreshToken, bool restoreMode,
                              std::int32_t startGeneration, std::string redirectUri, std::string codeVerifierCopy) {
  // clientId, clientSecret and endpoints never change after construction, so they are read without the lock.
  const TokenResult token =
      restoreMode ? refreshAccessToken(endpoints, clientId, clientSecret, refreshToken)
                  : exchangeAuthorizationCode(endpoints, clientId, clientSecret, code, redirectUri, codeVerifierCopy);

  SignInResult outcome;
  outcome.ready = true;
  if (!token.ok) {
    outcome.errorMessage = token.errorMessage;
  } else {
    outcome.refreshToken = token.refreshToken;
    // The access token serves this one request and ends with the thread.
    UserInfoResult user = requestUserInfo(endpoints, token.accessToken);
    outcome.userName = std::move(user.userName);
    outcome.userEmail = std::move(user.userEmail);
    outcome.ok = user.ok;
    outcome.errorMessage = std::move(user.errorMessage);
  }

  const PublishLock lock(mutex, changeListener);
  // An attempt abandoned meanwhile must leave nothing behind.
  if (generation == startGeneration) result = std::move(outcome);
}

} // namespace zarn
