#include "identity_provider/IdentityProvider.h"

#include "devtls/ServerThread.h"
#include "identity_provider/ProviderCrypto.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <initializer_list>
#include <string_view>

namespace zarn::identity {

namespace {

constexpr std::string_view kLoopbackRedirectPrefix = "http://127.0.0.1:";
constexpr const char* kScope = "openid email profile";
constexpr const char* kSubject = "100000000000000000001";

struct Member {
  const char* name;
  std::string value;
};

/// A JSON object of string members, leaving out the one named `omitted`.
std::string jsonObject(std::initializer_list<Member> members, const std::string& omitted = {}) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const Member& member : members) {
    if (member.name == omitted) continue;
    writer.Key(member.name);
    writer.String(member.value.c_str(), static_cast<rapidjson::SizeType>(member.value.size()));
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

void answerError(httplib::Response& response, int status, const char* error, const char* description) {
  response.status = status;
  response.set_content(jsonObject({{"error", error}, {"error_description", description}}), "application/json");
}

/// The browser-facing error page of the authorization endpoint: nothing is sent back to an unchecked address.
void answerBadAuthorization(httplib::Response& response, const std::string& why) {
  response.status = 400;
  response.set_content("Error 400: invalid_request\n" + why + "\n", "text/plain");
}

std::string withQuery(const std::string& address, const std::string& query) {
  return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

} // namespace

IdentityProvider::IdentityProvider(const devtls::TlsFiles& tls, ProviderAccount account)
    : account_(std::move(account)),
      server_(tls.serverCertificate.c_str(), tls.serverKey.c_str()) {
  server_.Get("/o/oauth2/v2/auth",
              [this](const httplib::Request& request, httplib::Response& response) { authorize(request, response); });
  server_.Post("/token",
               [this](const httplib::Request& request, httplib::Response& response) { token(request, response); });
  server_.Get("/v1/userinfo",
              [this](const httplib::Request& request, httplib::Response& response) { userInfo(request, response); });
  if (server_.is_valid()) thread_ = std::make_unique<devtls::ServerThread>(server_);
}

IdentityProvider::~IdentityProvider() {
  releaseStalledRequests();
  // Stops the accept loop and waits for the handlers before the state they use goes.
  thread_.reset();
}

int IdentityProvider::port() const {
  return thread_ ? thread_->port() : 0;
}

void IdentityProvider::setFault(Endpoint endpoint, Fault fault) {
  std::lock_guard lock(mutex_);
  if (fault.kind == Fault::Kind::Stall) stallsReleased_ = false;
  faults_[endpoint] = std::move(fault);
}

void IdentityProvider::setAuthorizationError(std::string error) {
  std::lock_guard lock(mutex_);
  authorizationError_ = std::move(error);
}

std::string IdentityProvider::issueRefreshToken() {
  std::lock_guard lock(mutex_);
  const std::string refreshToken = randomHexToken();
  refreshTokens_.insert(refreshToken);
  return refreshToken;
}

bool IdentityProvider::waitForStalledRequest(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return stallChanged_.wait_for(lock, timeout, [this] { return heldRequests_ > 0; });
}

void IdentityProvider::releaseStalledRequests() {
  {
    std::lock_guard lock(mutex_);
    stallsReleased_ = true;
    for (auto& [endpoint, fault] : faults_) {
      if (fault.kind == Fault::Kind::Stall) fault = Fault{};
    }
  }
  stallChanged_.notify_all();
}

bool IdentityProvider::answeredByFault(Endpoint endpoint, std::unique_lock<std::mutex>& lock,
                                       httplib::Response& response) {
  const Fault fault = faults_[endpoint];
  switch (fault.kind) {
  case Fault::Kind::Status:
    answerError(response, fault.status, "injected_fault", "The provider was told to fail.");
    return true;
  case Fault::Kind::Body:
    response.set_content(fault.body, "application/json");
    return true;
  case Fault::Kind::Stall:
    ++heldRequests_;
    stallChanged_.notify_all();
    stallChanged_.wait(lock, [this] { return stallsReleased_; });
    --heldRequests_;
    return false;
  case Fault::Kind::None:
  case Fault::Kind::MissingField:
    return false;
  }
  return false;
}

void IdentityProvider::authorize(const httplib::Request& request, httplib::Response& response) {
  const std::string redirectUri = request.get_param_value("redirect_uri");
  if (request.get_param_value("client_id") != account_.clientId) {
    return answerBadAuthorization(response, "The OAuth client was not found.");
  }
  if (!std::string_view(redirectUri).starts_with(kLoopbackRedirectPrefix)) {
    return answerBadAuthorization(response, "Only loopback redirect addresses are allowed for this client.");
  }
  if (request.get_param_value("response_type") != "code") {
    return answerBadAuthorization(response, "Only the authorization-code flow is supported.");
  }
  const std::string codeChallenge = request.get_param_value("code_challenge");
  if (codeChallenge.empty() || request.get_param_value("code_challenge_method") != "S256") {
    return answerBadAuthorization(response, "A PKCE code challenge with the method S256 is required.");
  }
  if (request.get_param_value("scope").find("openid") == std::string::npos) {
    return answerBadAuthorization(response, "The scope must include openid.");
  }

  std::string query;
  {
    std::lock_guard lock(mutex_);
    if (!authorizationError_.empty()) {
      query = "error=" + httplib::detail::encode_query_param(authorizationError_);
    } else {
      const std::string code = randomHexToken();
      codes_[code] = PendingCode{redirectUri, codeChallenge};
      query = "code=" + code + "&scope=" + httplib::detail::encode_query_param(kScope);
    }
  }
  if (request.has_param("state")) {
    query += "&state=" + httplib::detail::encode_query_param(request.get_param_value("state"));
  }
  response.set_redirect(withQuery(redirectUri, query));
}

void IdentityProvider::token(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  if (answeredByFault(Endpoint::Token, lock, response)) return;
  const Fault& fault = faults_[Endpoint::Token];
  const std::string omitted = fault.kind == Fault::Kind::MissingField ? fault.field : std::string();

  if (request.get_param_value("client_id") != account_.clientId ||
      request.get_param_value("client_secret") != account_.clientSecret) {
    return answerError(response, 401, "invalid_client", "The OAuth client was not found.");
  }
  const std::string grantType = request.get_param_value("grant_type");
  if (grantType == "authorization_code") return answerCodeGrant(request, response, omitted);
  if (grantType == "refresh_token") return answerRefreshGrant(request, response, omitted);
  answerError(response, 400, "unsupported_grant_type", "Invalid grant_type.");
}

void IdentityProvider::answerCodeGrant(const httplib::Request& request, httplib::Response& response,
                                       const std::string& omitted) {
  const auto found = codes_.find(request.get_param_value("code"));
  if (found == codes_.end()) return answerError(response, 400, "invalid_grant", "Malformed auth code.");
  // A code is good for one exchange only, whatever its outcome.
  const PendingCode pending = found->second;
  codes_.erase(found);
  if (request.get_param_value("redirect_uri") != pending.redirectUri) {
    return answerError(response, 400, "redirect_uri_mismatch", "Bad Request");
  }
  const std::string verifier = request.get_param_value("code_verifier");
  if (verifier.empty()) return answerError(response, 400, "invalid_request", "Missing code verifier.");
  if (s256Challenge(verifier) != pending.codeChallenge) {
    return answerError(response, 400, "invalid_grant", "Invalid code verifier.");
  }

  const std::string accessToken = randomHexToken();
  const std::string refreshToken = randomHexToken();
  accessTokens_.insert(accessToken);
  refreshTokens_.insert(refreshToken);
  response.set_content(jsonObject({{"access_token", accessToken},
                                   {"refresh_token", refreshToken},
                                   {"scope", kScope},
                                   {"token_type", "Bearer"}},
                                  omitted),
                       "application/json");
}

void IdentityProvider::answerRefreshGrant(const httplib::Request& request, httplib::Response& response,
                                          const std::string& omitted) {
  if (refreshTokens_.count(request.get_param_value("refresh_token")) == 0) {
    return answerError(response, 400, "invalid_grant", "Token has been expired or revoked.");
  }
  // Hands on a new refresh token as well, which a client must not take in place of the one it has; the old
  // one stays valid.
  const std::string accessToken = randomHexToken();
  const std::string refreshToken = randomHexToken();
  accessTokens_.insert(accessToken);
  refreshTokens_.insert(refreshToken);
  response.set_content(jsonObject({{"access_token", accessToken},
                                   {"refresh_token", refreshToken},
                                   {"scope", kScope},
                                   {"token_type", "Bearer"}},
                                  omitted),
                       "application/json");
}

void IdentityProvider::userInfo(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  if (answeredByFault(Endpoint::UserInfo, lock, response)) return;
  const Fault& fault = faults_[Endpoint::UserInfo];
  const std::string omitted = fault.kind == Fault::Kind::MissingField ? fault.field : std::string();

  constexpr std::string_view kBearer = "Bearer ";
  const std::string authorization = request.get_header_value("Authorization");
  if (!std::string_view(authorization).starts_with(kBearer) ||
      accessTokens_.count(authorization.substr(kBearer.size())) == 0) {
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    return answerError(response, 401, "invalid_request", "Invalid Credentials");
  }
  response.set_content(
      jsonObject({{"sub", kSubject}, {"name", account_.userName}, {"email", account_.userEmail}}, omitted),
      "application/json");
}

} // namespace zarn::identity
