#pragma once

#include "signin/OAuthEndpoints.h"
#include "signin/SignInResult.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace zarn {

class LauncherSettings;

/// Google sign-in by the authorization-code grant with PKCE, through the user's browser and a loopback listener;
/// also the silent restore from the stored refresh token, cancel and sign-out.
///
/// Every public operation runs on the UI thread. The requests run on one worker thread at a time and the redirect
/// arrives on the listener's threads; both leave their outcome under `mutex`, and `poll` takes it over. Each
/// abandoned or new attempt advances `generation`, and a worker publishes only while its generation is current.
class SignInManager {
public:
  SignInManager(std::string clientId, std::string clientSecret, LauncherSettings& settings,
                OAuthEndpoints endpoints = {});
  /// Abandons the attempt and joins every thread; saves nothing.
  ~SignInManager();
  SignInManager(const SignInManager&) = delete;
  SignInManager& operator=(const SignInManager&) = delete;

  /// Starts an interactive sign-in: a new listener, then the provider's page in the browser.
  void beginSignIn();
  /// Abandons the current attempt.
  void cancel();
  /// Forgets the account here and in the settings store, which is saved.
  void signOut();
  /// Signs in silently with the stored refresh token, if there is one.
  void restoreSession();
  /// Takes over a delivered code or a finished result; call first thing in every frame.
  void poll();

  /// The number of the current attempt.
  std::int32_t currentGeneration() const;

  // Written only by the operations above; the screens read them directly on the UI thread.
  SignInState state = SignInState::SignedOut;
  std::string userName;
  std::string userEmail;
  std::string errorMessage;

private:
  /// Binds the listener, registers the redirect route and starts its accept loop. False when no port was bound.
  bool openListener();
  void stopListener();
  /// Ends the accept loop whether or not it has started yet; returns once the loop has returned.
  void endAcceptLoop();
  void handleRedirect(const httplib::Request& request, httplib::Response& response);
  /// Stores a failure for the UI thread; the caller holds `mutex`.
  void storeRedirectFailure(const std::string& text);

  void startWorker(const std::string& code, const std::string& refreshToken, bool restoreMode,
                   const std::string& redirectUri);
  void runWorker(std::string code, std::string refreshToken, bool restoreMode, std::int32_t startGeneration,
                 std::string redirectUri, std::string codeVerifierCopy);

  /// Increments `generation` under `mutex`, then joins the worker, so that nothing it publishes later survives.
  void abandonWorker();
  void joinWorker();

  const std::string clientId;
  const std::string clientSecret;
  LauncherSettings& settings;
  const OAuthEndpoints endpoints;

  std::unique_ptr<httplib::Server> listener;
  std::thread listenerThread;
  /// Set by the listener thread once its accept loop has returned.
  std::atomic<bool> acceptLoopEnded{false};
  std::int32_t listenerPort = 0;
  std::string codeVerifier;
  /// Written before the listener thread starts and unchanged while a listener exists.
  std::string oauthState;

  mutable std::mutex mutex;
  SignInResult result;
  std::string pendingCode;
  std::thread workerThread;
  /// Written only by the UI thread, under `mutex`; so the UI thread may read it without the lock.
  std::int32_t generation = 0;
};

} // namespace zarn
