#pragma once

#include <cstdint>
#include <string>

namespace zarn {

/// Where the account sign-in stands; the screens read it every frame.
enum class SignInState : std::int32_t {
  /// No session: the start, and after every failure, cancel and sign-out.
  SignedOut = 0,
  /// The stored refresh token is being exchanged on the worker thread.
  Restoring = 1,
  /// The browser was sent to the provider and the listener waits; also while the code is exchanged.
  SigningIn = 2,
  SignedIn = 3,
};

/// What the sign-in worker or the redirect handler leaves for the UI thread under the manager's mutex.
struct SignInResult {
  /// Holds a result that the UI thread has not taken yet.
  bool ready = false;
  bool ok = false;
  /// May be empty: the provider need not give a display name.
  std::string userName;
  std::string userEmail;
  /// Only a code exchange can hand one on; empty otherwise.
  std::string refreshToken;
  std::string errorMessage;
};

} // namespace zarn
