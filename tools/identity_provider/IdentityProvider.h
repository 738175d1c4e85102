#pragma once

#include "devtls/ThrowawayCa.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace zarn::devtls {
class ServerThread;
}

namespace zarn::identity {

/// The one client and the one account that the provider knows.
struct ProviderAccount {
  std::string clientId = "zarn-dev-client.apps.example.test";
  std::string clientSecret = "zarn-dev-secret";
  std::string userName = "Dev User";
  std::string userEmail = "dev.user@example.test";
};

/// The endpoints whose answers a test can spoil.
enum class Endpoint { Token, UserInfo };

/// How an endpoint misbehaves on purpose.
struct Fault {
  enum class Kind {
    None,
    /// Answers with `status` and a JSON error body, whatever was asked.
    Status,
    /// Answers status 200 with exactly `body`, whatever was asked.
    Body,
    /// Answers as usual but leaves the member `field` out of the JSON object.
    MissingField,
    /// Holds the request until `IdentityProvider::releaseStalledRequests`, then answers as usual.
    Stall,
  };
  Kind kind = Kind::None;
  int status = 0;
  std::string body;
  std::string field;

  static Fault withStatus(int status) { return {Kind::Status, status, {}, {}}; }
  static Fault withBody(std::string body) { return {Kind::Body, 200, std::move(body), {}}; }
  static Fault withoutField(std::string field) { return {Kind::MissingField, 0, {}, std::move(field)}; }
  static Fault stall() { return {Kind::Stall, 0, {}, {}}; }
};

/// An OAuth 2.0 authorization server with an OpenID Connect user-information endpoint, over HTTPS on 127.0.0.1:
/// "/o/oauth2/v2/auth" checks the request and shows a page with one button, whose form ("/o/oauth2/v2/approve")
/// sends the browser back to the loopback `redirect_uri` with a code (or an `error`) and the `state`; "/token"
/// takes authorization-code grants checked against client, redirect URI and PKCE (S256) and refresh-token grants;
/// "/v1/userinfo" answers for a valid bearer token.
class IdentityProvider {
public:
  IdentityProvider(const devtls::TlsFiles& tls, ProviderAccount account = {});
  /// Releases every held request, then stops the server.
  ~IdentityProvider();
  IdentityProvider(const IdentityProvider&) = delete;
  IdentityProvider& operator=(const IdentityProvider&) = delete;

  /// The bound port; 0 when the server could not start.
  int port() const;
  /// Also serves the authorization page over plain HTTP on 127.0.0.1, for a real browser that does not trust the
  /// throwaway authority. Returns that port; 0 when it could not start.
  int openPlainAuthorizationPage();
  const ProviderAccount& account() const { return account_; }

  void setFault(Endpoint endpoint, Fault fault);
  /// The authorization page sends the browser back with this `error` instead of a code; "" restores codes.
  void setAuthorizationError(std::string error);
  /// A refresh token that the token endpoint accepts, as if an earlier sign-in had handed it out.
  std::string issueRefreshToken();
  /// Accepts `refreshToken` from now on, as handed out by an earlier run of the provider.
  void acceptRefreshToken(const std::string& refreshToken);
  /// Every refresh token the token endpoint accepts, so that a later run can accept them again.
  std::set<std::string> refreshTokens();
  /// Waits until a stalled request is being held; false when none arrived within `timeout`.
  bool waitForStalledRequest(std::chrono::milliseconds timeout);
  /// Lets every held request go on and ends the stall faults.
  void releaseStalledRequests();

private:
  struct PendingCode {
    std::string redirectUri;
    std::string codeChallenge;
  };
  /// An authorization request whose page is shown and waits for its button.
  struct PendingApproval {
    PendingCode code;
    std::optional<std::string> state;
  };

  void addAuthorizationRoutes(httplib::Server& server);
  void authorize(const httplib::Request& request, httplib::Response& response);
  void approve(const httplib::Request& request, httplib::Response& response);
  void token(const httplib::Request& request, httplib::Response& response);
  void userInfo(const httplib::Request& request, httplib::Response& response);

  /// Applies the endpoint's fault. True when it answered the request already; a stall returns false after it
  /// was released. Takes `lock` on `mutex_`.
  bool answeredByFault(Endpoint endpoint, std::unique_lock<std::mutex>& lock, httplib::Response& response);
  void answerCodeGrant(const httplib::Request& request, httplib::Response& response, const std::string& omitted);
  void answerRefreshGrant(const httplib::Request& request, httplib::Response& response, const std::string& omitted);
  /// A new access token and a new refresh token, both accepted from now on.
  void answerNewTokens(httplib::Response& response, const std::string& omitted);

  const ProviderAccount account_;
  httplib::SSLServer server_;
  std::unique_ptr<devtls::ServerThread> thread_;
  httplib::Server plainServer_;
  std::unique_ptr<devtls::ServerThread> plainThread_;

  std::mutex mutex_;
  std::condition_variable stallChanged_;
  std::map<Endpoint, Fault> faults_;
  std::string authorizationError_;
  std::map<std::string, PendingApproval> approvals_;
  std::map<std::string, PendingCode> codes_;
  std::set<std::string> refreshTokens_;
  std::set<std::string> accessTokens_;
  int heldRequests_ = 0;
  bool stallsReleased_ = false;
};

} // namespace zarn::identity
