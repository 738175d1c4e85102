/*
 * Builds each sign-in test's world in a temporary folder. SetUp makes a throwaway CA, points
 * SSL_CERT_FILE and XDG_CONFIG_HOME there, puts a bin folder first on PATH, and starts the local
 * identity provider and a settings store. A test then picks an xdg-open, calls makeManager and
 * drives the manager with pollUntil or pollWhile. TearDown releases stalled provider requests
 * first, then drops the manager and the providers.
 */
#include "SignInFixture.h"

#include "support/Executables.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zarn::test {

namespace {

constexpr auto kPollBound = std::chrono::seconds(60);
/// Room for the small allocations of the code under test, far less than a thread's stack.
constexpr rlim_t kAddressSpaceHeadroom = 1 << 20;

/// The address space the process takes now, from the first field of /proc/self/statm (in pages).
rlim_t addressSpaceInUse() {
  // Only the first field, the total program size in pages, is read; 2000 pages of 4096 bytes give
  // 8192000 bytes.
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

void SignInFixture::SetUp() {
  std::string error;
  // A failed ASSERT returns from SetUp early, leaving provider null, which is why TearDown checks
  // it.
  ASSERT_TRUE(devtls::createThrowawayCa(temp / "ca", tls, error)) << error;
  // Set before any client exists: OpenSSL reads it when a client first loads its trust store.
  environment.set("SSL_CERT_FILE", tls.caCertificate.string());
  // The settings file protects the refresh token with a key kept in the user data folder.
  environment.set("XDG_CONFIG_HOME", (temp / "config").string());
  environment.prependPath((temp / "bin").string());
  fs::create_directories(temp / "bin");

  provider = std::make_unique<identity::IdentityProvider>(tls);
  ASSERT_NE(provider->port(), 0);
  settings = std::make_unique<LauncherSettings>(settingsPath());
}

void SignInFixture::TearDown() {
  // A worker held by a stalled request must be able to finish before the manager joins it.
  if (provider) provider->releaseStalledRequests();
  // The manager goes before the providers, so the providers are still running while it is
  // destroyed.
  manager.reset();
  untrustedProvider.reset();
  provider.reset();
}

void SignInFixture::useFakeBrowser() {
  // create_symlink throws if an xdg-open is already there, so a test picks one browser, once.
  fs::create_symlink(ZARN_FAKE_BROWSER, temp / "bin" / "xdg-open");
}

void SignInFixture::useRecordingBrowser() {
  const fs::path record = temp / "opened-url";
  // Written aside and renamed, so that the file never appears half-written.
  writeScript(temp / "bin" / "xdg-open",
              "printf '%s' \"$1\" > '" + record.string() + ".tmp' && mv '" + record.string() + ".tmp' '" +
                  record.string() + "'\n");
}

std::string SignInFixture::takeOpenedUrl() {
  const fs::path record = temp / "opened-url";
  if (!waitForFile(record)) return {};
  const std::string address = readFile(record);
  // Removing the record makes the next call wait for the next address instead of returning this
  // one again.
  std::error_code ignored;
  fs::remove(record, ignored);
  return address;
}

OAuthEndpoints SignInFixture::providerEndpoints() const {
  OAuthEndpoints endpoints;
  endpoints.authorizationOrigin = "https://127.0.0.1:" + std::to_string(provider->port());
  endpoints.tokenHost = "127.0.0.1";
  endpoints.tokenPort = provider->port();
  endpoints.userInfoHost = "127.0.0.1";
  endpoints.userInfoPort = provider->port();
  return endpoints;
}

OAuthEndpoints SignInFixture::untrustedEndpoints() {
  devtls::TlsFiles otherTls;
  std::string error;
  EXPECT_TRUE(devtls::createThrowawayCa(temp / "untrusted-ca", otherTls, error)) << error;
  untrustedProvider = std::make_unique<identity::IdentityProvider>(otherTls);
  // Only the token and user-info endpoints move to the untrusted server; the authorization origin
  // stays the trusted provider's, and the second CA is never put on SSL_CERT_FILE.
  OAuthEndpoints endpoints = providerEndpoints();
  endpoints.tokenPort = untrustedProvider->port();
  endpoints.userInfoPort = untrustedProvider->port();
  return endpoints;
}

SignInManager& SignInFixture::makeManager(const OAuthEndpoints& endpoints) {
  // Replaces any earlier manager, so a returned reference lasts only until the next call or
  // TearDown.
  manager = std::make_unique<SignInManager>(provider->account().clientId, provider->account().clientSecret,
                                            *settings, endpoints);
  return *manager;
}

void SignInFixture::waitUntilProviderServes() {
  httplib::SSLClient client("127.0.0.1", provider->port());
  client.enable_server_certificate_verification(true);
  ASSERT_TRUE(client.Get("/v1/userinfo"));
}

bool SignInFixture::pollUntil(const std::function<bool()>& done, std::chrono::microseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + kPollBound;
  for (;;) {
    // The manager is polled before `done` is checked, and the deadline only after that, so a
    // condition met on the last poll still counts; a manager must exist.
    manager->poll();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(interval);
  }
}

bool SignInFixture::pollWhile(SignInState state) {
  return pollUntil([&] { return manager->state != state; });
}

LauncherSettings SignInFixture::reloadSettings() const {
  LauncherSettings stored(settingsPath());
  stored.load();
  return stored;
}

ThreadStackShortage::ThreadStackShortage() {
  getrlimit(RLIMIT_AS, &saved_);
  rlimit lowered = saved_;
  // Only the soft limit drops, to usage plus 1 MiB; the hard limit stays, so the destructor may
  // raise the soft limit back.
  lowered.rlim_cur = addressSpaceInUse() + kAddressSpaceHeadroom;
  setrlimit(RLIMIT_AS, &lowered);
}

ThreadStackShortage::~ThreadStackShortage() {
  setrlimit(RLIMIT_AS, &saved_);
}

std::map<std::string, std::string> queryParameters(const std::string& address) {
  std::map<std::string, std::string> parameters;
  const std::size_t start = address.find('?');
  if (start == std::string::npos) return parameters;
  std::size_t position = start + 1;
  // `<=` lets a query that ends in "?" or "&" yield an empty key; for "x?a=1&b", a gets "1" and b,
  // having no "=", gets "".
  while (position <= address.size()) {
    std::size_t end = address.find('&', position);
    if (end == std::string::npos) end = address.size();
    const std::string part = address.substr(position, end - position);
    const std::size_t equals = part.find('=');
    parameters[part.substr(0, equals)] =
        equals == std::string::npos ? "" : httplib::detail::decode_url(part.substr(equals + 1), false);
    position = end + 1;
  }
  return parameters;
}

int portOf(const std::string& address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos) return 0;
  return std::atoi(address.c_str() + colon + 1);
}

} // namespace zarn::test
