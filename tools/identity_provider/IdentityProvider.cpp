/*
 * Runs an in-process OAuth 2.0 and OpenID Connect provider for tests: an HTTPS server, and on
 * request a plain HTTP one, whose handlers all share one mutex-guarded state. A request to the
 * authorization path stores a pending approval under a random id and returns a page. Posting that
 * id to the approval path turns it into a one-time code and redirects to the loopback address. The
 * token endpoint trades a code or a known refresh token for fresh tokens, which the
 * user-information endpoint then accepts. Faults set by a test are applied first on those two
 * endpoints, and a stall holds the handler on a condition variable until it is released.
 */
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
constexpr const char* kAuthorizationPath = "/o/oauth2/v2/auth";
constexpr const char* kApprovalPath = "/o/oauth2/v2/approve";
constexpr const char* kApprovalField = "approval";
// Sent back with every code and placed in every token answer; authorize only requires that the
// requested scope contain openid, so the answered scope never depends on the request.
constexpr const char* kScope = "openid email profile";
// The fixed subject identifier returned by the user-information endpoint for every valid token.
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
    // The default `omitted` is empty and every member name here is a non-empty literal, so nothing
    // is dropped unless a MissingField fault passes its field.
    if (member.name == omitted) continue;
    writer.Key(member.name);
    // The explicit length writes the whole value, embedded NUL bytes included, and rapidjson
    // escapes quotes and control characters itself.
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

// Replaces the characters that would end a double-quoted attribute or open a tag, so the account's
// name and email show as text inside the page.
std::string htmlEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
    case '&': escaped += "&amp;"; break;
    case '<': escaped += "&lt;"; break;
    case '>': escaped += "&gt;"; break;
    case '"': escaped += "&quot;"; break;
    default: escaped += c;
    }
  }
  return escaped;
}

/// The page a person sees in the browser: who would be signed in, and one button that approves.
std::string approvalPage(const ProviderAccount& account, const std::string& approvalId) {
  // The approval id goes into the hidden field unescaped because it comes from randomHexToken and
  // holds only hex digits; the relative action posts back to whichever server served the page.
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in</title></head>"
                     "<body style=\"font-family:sans-serif;background:#0b1020;color:#e8ecf4;text-align:center;"
                     "padding-top:15vh\"><h2>Development sign-in</h2><p>Sign in to ZARN Launcher as ") +
         htmlEscaped(account.userName) + " &lt;" + htmlEscaped(account.userEmail) +
         "&gt;?</p><form method=\"post\" action=\"" + kApprovalPath + "\"><input type=\"hidden\" name=\"" +
         kApprovalField + "\" value=\"" + approvalId +
         "\"><button type=\"submit\" style=\"font-size:1.1em;padding:0.5em 2em\">Approve</button></form>"
         "</body></html>";
}

std::string withQuery(const std::string& address, const std::string& query) {
  return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

} // namespace

// Every route is registered before the thread starts serving; when the certificate or key cannot
// be loaded, is_valid is false, no thread starts and port() reports 0. The plain server is not
// started here.
IdentityProvider::IdentityProvider(const devtls::TlsFiles& tls, ProviderAccount account)
    : account_(std::move(account)),
      server_(tls.serverCertificate.c_str(), tls.serverKey.c_str()) {
  addAuthorizationRoutes(server_);
  server_.Post("/token",
               [this](const httplib::Request& request, httplib::Response& response) { token(request, response); });
  server_.Get("/v1/userinfo",
              [this](const httplib::Request& request, httplib::Response& response) { userInfo(request, response); });
  if (server_.is_valid()) thread_ = std::make_unique<devtls::ServerThread>(server_);
}

IdentityProvider::~IdentityProvider() {
  // Runs first because the thread resets below wait for running handlers, and a stalled handler
  // returns only once stallsReleased_ is set.
  releaseStalledRequests();
  // Stops the accept loops and waits for the handlers before the state they use goes.
  plainThread_.reset();
  thread_.reset();
}

int IdentityProvider::port() const {
  return thread_ ? thread_->port() : 0;
}

// Starts the plain server on the first call only; later calls return the same port. It gets only
// the authorization and approval routes, so token and user-information requests never reach it.
int IdentityProvider::openPlainAuthorizationPage() {
  if (!plainThread_) {
    addAuthorizationRoutes(plainServer_);
    plainThread_ = std::make_unique<devtls::ServerThread>(plainServer_);
  }
  return plainThread_->port();
}

// Both servers share these handlers and therefore the same approvals_ map, so an id from either
// server's page is found by either server's approval route.
void IdentityProvider::addAuthorizationRoutes(httplib::Server& server) {
  server.Get(kAuthorizationPath,
             [this](const httplib::Request& request, httplib::Response& response) { authorize(request, response); });
  server.Post(kApprovalPath,
              [this](const httplib::Request& request, httplib::Response& response) { approve(request, response); });
}

void IdentityProvider::acceptRefreshToken(const std::string& refreshToken) {
  std::lock_guard lock(mutex_);
  refreshTokens_.insert(refreshToken);
}

// Returns a copy taken under the lock, so the caller can iterate while handlers keep inserting
// tokens.
std::set<std::string> IdentityProvider::refreshTokens() {
  std::lock_guard lock(mutex_);
  return refreshTokens_;
}

void IdentityProvider::setFault(Endpoint endpoint, Fault fault) {
  std::lock_guard lock(mutex_);
  // Arming a stall clears stallsReleased_ so that new requests wait again after an earlier
  // release. Any new fault replaces the endpoint's previous one, and a request already held stays
  // held until releaseStalledRequests.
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
  // The predicate is checked first, so a request held before the call makes it return true at
  // once; answeredByFault notifies each time it raises heldRequests_.
  return stallChanged_.wait_for(lock, timeout, [this] { return heldRequests_ > 0; });
}

// Resets stall faults to None so later requests answer normally, and sets stallsReleased_ so held
// requests leave their wait. The notify follows the unlock, and each woken handler then retakes
// mutex_ in turn.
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
  // Copied, not referenced, because a stall waits with mutex_ released while
  // releaseStalledRequests overwrites this entry; operator[] also adds a None fault for an
  // endpoint never set.
  const Fault fault = faults_[endpoint];
  switch (fault.kind) {
  case Fault::Kind::Status:
    // Only the status comes from the fault: withStatus(503) answers 503 with the error
    // "injected_fault".
    answerError(response, fault.status, "injected_fault", "The provider was told to fail.");
    return true;
  case Fault::Kind::Body:
    // The body is sent as given, whether or not it parses as JSON; the fault's status field is not
    // read here.
    response.set_content(fault.body, "application/json");
    return true;
  case Fault::Kind::Stall:
    // Counted and announced before waiting so that waitForStalledRequest sees the request; wait
    // releases mutex_ while held and retakes it before the count goes down.
    ++heldRequests_;
    stallChanged_.notify_all();
    stallChanged_.wait(lock, [this] { return stallsReleased_; });
    --heldRequests_;
    // False, so the caller goes on with its normal answer under the retaken lock.
    return false;
  case Fault::Kind::None:
  // MissingField changes only the shape of the normal answer, so the callers read it from faults_
  // themselves.
  case Fault::Kind::MissingField:
    return false;
  }
  return false;
}

void IdentityProvider::authorize(const httplib::Request& request, httplib::Response& response) {
  // Checks run in the order client, redirect address, response type, PKCE, scope, and the first
  // failure picks the message; a missing parameter reads as an empty string and fails its check.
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
  // A substring test: "openid email" and "profile openid" both pass.
  if (request.get_param_value("scope").find("openid") == std::string::npos) {
    return answerBadAuthorization(response, "The scope must include openid.");
  }

  PendingApproval approval{PendingCode{redirectUri, codeChallenge}, std::nullopt};
  // The state is kept only when present, so approve echoes "state=" for an empty state and nothing
  // for a missing one.
  if (request.has_param("state")) approval.state = request.get_param_value("state");
  const std::string approvalId = randomHexToken();
  {
    std::lock_guard lock(mutex_);
    approvals_[approvalId] = std::move(approval);
  }
  response.set_content(approvalPage(account_, approvalId), "text/html; charset=utf-8");
}

void IdentityProvider::approve(const httplib::Request& request, httplib::Response& response) {
  std::string query;
  std::string redirectUri;
  {
    std::lock_guard lock(mutex_);
    const auto found = approvals_.find(request.get_param_value(kApprovalField));
    if (found == approvals_.end()) {
      return answerBadAuthorization(response, "This sign-in request is unknown or was already answered.");
    }
    // One answer per request, so that going back in the browser cannot mint a second code.
    const PendingApproval approval = found->second;
    approvals_.erase(found);
    redirectUri = approval.code.redirectUri;
    // The error mode still consumes the approval and still echoes the state, but stores no code,
    // so nothing can be exchanged later.
    if (!authorizationError_.empty()) {
      query = "error=" + httplib::detail::encode_query_param(authorizationError_);
    } else {
      const std::string code = randomHexToken();
      // The code carries the redirect address and challenge that answerCodeGrant checks at
      // exchange.
      codes_[code] = approval.code;
      // The code is hex and needs no encoding; the scope's spaces are encoded by
      // encode_query_param.
      query = "code=" + code + "&scope=" + httplib::detail::encode_query_param(kScope);
    }
    if (approval.state) query += "&state=" + httplib::detail::encode_query_param(*approval.state);
  }
  // 303: the browser follows a form's answer with a GET.
  response.set_redirect(withQuery(redirectUri, query), 303);
}

void IdentityProvider::token(const httplib::Request& request, httplib::Response& response) {
  // Held for the whole request, grant handlers included, since they touch codes_ and the token
  // sets without locking; only a stall inside answeredByFault lets it go.
  std::unique_lock lock(mutex_);
  if (answeredByFault(Endpoint::Token, lock, response)) return;
  // Read again after answeredByFault, which may have waited while this entry changed.
  const Fault& fault = faults_[Endpoint::Token];
  const std::string omitted = fault.kind == Fault::Kind::MissingField ? fault.field : std::string();

  // Client credentials are checked before the grant type, so a wrong secret gives 401 even for an
  // unsupported grant.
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
  // An unknown or already exchanged code fails here.
  if (found == codes_.end()) return answerError(response, 400, "invalid_grant", "Malformed auth code.");
  // A code is good for one exchange only, whatever its outcome.
  const PendingCode pending = found->second;
  codes_.erase(found);
  // Compared exactly with the address of the authorization request: a different port or path
  // fails, and the code is gone either way.
  if (request.get_param_value("redirect_uri") != pending.redirectUri) {
    return answerError(response, 400, "redirect_uri_mismatch", "Bad Request");
  }
  const std::string verifier = request.get_param_value("code_verifier");
  if (verifier.empty()) return answerError(response, 400, "invalid_request", "Missing code verifier.");
  // The stored challenge, as the client sent it, must equal the unpadded base64url SHA-256 of the
  // verifier character for character, so a challenge sent with '=' padding never matches.
  if (s256Challenge(verifier) != pending.codeChallenge) {
    return answerError(response, 400, "invalid_grant", "Invalid code verifier.");
  }

  answerNewTokens(response, omitted);
}

// Both tokens join the accepted sets before the answer is built, so the client can use them as
// soon as it reads the response; an omitted member is still issued and accepted, only left out of
// the JSON.
void IdentityProvider::answerNewTokens(httplib::Response& response, const std::string& omitted) {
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
  // Any token in refreshTokens_ works, whether handed out here, by issueRefreshToken or through
  // acceptRefreshToken; none is ever removed.
  if (refreshTokens_.count(request.get_param_value("refresh_token")) == 0) {
    return answerError(response, 400, "invalid_grant", "Token has been expired or revoked.");
  }
  // Hands on a new refresh token as well, which a client must not take in place of the one it has; the old
  // one stays valid.
  answerNewTokens(response, omitted);
}

void IdentityProvider::userInfo(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  if (answeredByFault(Endpoint::UserInfo, lock, response)) return;
  const Fault& fault = faults_[Endpoint::UserInfo];
  const std::string omitted = fault.kind == Fault::Kind::MissingField ? fault.field : std::string();

  constexpr std::string_view kBearer = "Bearer ";
  const std::string authorization = request.get_header_value("Authorization");
  // The header must begin with exactly "Bearer " and the rest must be an access token from
  // answerNewTokens; "bearer abc" or a refresh token is refused.
  if (!std::string_view(authorization).starts_with(kBearer) ||
      accessTokens_.count(authorization.substr(kBearer.size())) == 0) {
    response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
    return answerError(response, 401, "invalid_request", "Invalid Credentials");
  }
  // A MissingField fault drops one member here: withoutField("email") answers only sub and name.
  response.set_content(
      jsonObject({{"sub", kSubject}, {"name", account_.userName}, {"email", account_.userEmail}}, omitted),
      "application/json");
}

} // namespace zarn::identity
