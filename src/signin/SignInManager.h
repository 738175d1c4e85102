#pragma once

#include "platform/change_notice.h"
#include "signin/ListenerReaper.h"
#include "signin/OAuthEndpoints.h"
#include "signin/SignInResult.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace zarn {

class LauncherSettings;
class LoopbackListener;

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

  /// Told on the listener's or the worker's thread after each outcome that `poll` would take over. Set before the
  /// first sign-in or restore.
  void setChangeListener(ChangeListener told) { changeListener = std::move(told); }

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
  /// Binds the listener, registers the redirect route and starts its accept loop. False when no port was bound
  /// or the listener thread could not be started.
  bool openListener();
  /// Closes the listener to redirects and hands it to the reaper; never waits for a client.
  void stopListener();
  /// Stores the outcome only while the listener numbered `listenerSerial` is the open one.
  void handleRedirect(std::uint32_t listenerSerial, const httplib::Request& request, httplib::Response& response);
  /// Stores a failure for the UI thread; the caller holds `mutex`.
  void storeRedirectFailure(const std::string& text);

  /// A thread that cannot be started ends the attempt as a failure with its own text.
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

  std::unique_ptr<LoopbackListener> listener;
  std::int32_t listenerPort = 0;
  /// Numbers the listeners of this manager; UI thread only.
  std::uint32_t openedListeners = 0;
  std::string codeVerifier;
  /// Written before the listener thread starts and unchanged while that listener takes redirects; a stopped
  /// listener's handler no longer reads it.
  std::string oauthState;

  ChangeListener changeListener;
  mutable std::mutex mutex;
  SignInResult result;
  std::string pendingCode;
  /// The number of the listener whose redirects are taken; 0 when none is. Under `mutex`.
  std::uint32_t acceptingListener = 0;
  std::thread workerThread;
  /// Written only by the UI thread, under `mutex`; so the UI thread may read it without the lock.
  std::int32_t generation = 0;

  /// Declared last, so that it is destroyed first: stopped listeners' handlers use the members above.
  ListenerReaper listenerReaper;
};

} // namespace zarn
