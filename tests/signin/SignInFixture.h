#pragma once

#include "identity_provider/IdentityProvider.h"
#include "signin/SignInManager.h"
#include "state/LauncherSettings.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zarn::test {

/// A local identity provider trusted through SSL_CERT_FILE, a settings store and user data folder in a
/// temporary folder, and an "xdg-open" of the test's choice first on PATH.
class SignInFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /// "xdg-open" plays the browser: it follows the provider's redirect back to the listener.
  void useFakeBrowser();
  /// "xdg-open" only records the address it was given; see `takeOpenedUrl`.
  void useRecordingBrowser();
  /// The address handed to the recording "xdg-open" since the last call; "" when none came in time.
  std::string takeOpenedUrl();

  /// The local provider's endpoints.
  OAuthEndpoints providerEndpoints() const;
  /// A manager for the provider's client, on `settings`, talking to `endpoints`.
  SignInManager& makeManager(const OAuthEndpoints& endpoints);
  SignInManager& makeManager() { return makeManager(providerEndpoints()); }
  /// Endpoints whose server presents a certificate that no trusted authority signed.
  OAuthEndpoints untrustedEndpoints();

  /// Returns once the provider has answered a request, so that its connection threads exist.
  void waitUntilProviderServes();

  /// Polls the manager until `done` holds, sleeping `interval` between polls; false when it did not within a
  /// generous bound.
  bool pollUntil(const std::function<bool()>& done,
                 std::chrono::microseconds interval = std::chrono::milliseconds(2));
  /// Polls until the state differs from `state`.
  bool pollWhile(SignInState state);

  /// A fresh store read back from the settings file.
  LauncherSettings reloadSettings() const;
  std::string settingsPath() const { return (temp / "Launcher.conf").string(); }

  TempDir temp;
  ScopedEnvironment environment;
  devtls::TlsFiles tls;
  std::unique_ptr<identity::IdentityProvider> provider;
  std::unique_ptr<identity::IdentityProvider> untrustedProvider;
  std::unique_ptr<LauncherSettings> settings;
  std::unique_ptr<SignInManager> manager;
};

/// Leaves the process almost no address space beyond what it uses, so that no thread can get a stack; every
/// other thread of the test must exist already and be idle meanwhile (see `waitUntilProviderServes`).
class ThreadStackShortage {
public:
  ThreadStackShortage();
  ~ThreadStackShortage();
  ThreadStackShortage(const ThreadStackShortage&) = delete;
  ThreadStackShortage& operator=(const ThreadStackShortage&) = delete;

private:
  rlimit saved_{};
};

/// The query parameters of an address, percent-decoded.
std::map<std::string, std::string> queryParameters(const std::string& address);

/// The port of an "http://host:port" address; 0 when there is none.
int portOf(const std::string& address);

} // namespace zarn::test
