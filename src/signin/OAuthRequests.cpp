/*
 * Makes the two token grants and the userinfo request over HTTPS, and turns each answer into a
 * result. That result holds either the wanted fields with `ok` set, or a text to show the user.
 * Both grants build a form and go through requestToken. requestToken and requestUserInfo share
 * readJsonAnswer, which picks one of three failure texts from an AnswerTexts table according to
 * how the answer failed. Each request makes a client of its own.
 */
#include "signin/OAuthRequests.h"

#include "platform/https_client.h"
#include "state/JsonDocument.h"

namespace zarn {

namespace {

constexpr const char* kTokenPath = "/token";
constexpr const char* kUserInfoPath = "/v1/userinfo";
/// Read and write time-outs stay the library's; the server's identity is always checked.
constexpr RequestTimeouts kTimeouts{std::chrono::seconds(15), std::nullopt};

constexpr const char* kTokenUnreachable = "Could not reach Google's token endpoint. Check your connection.";
constexpr const char* kStoredSessionInvalid = "The stored session is no longer valid.";
constexpr const char* kUnexpectedTokenAnswer = "Google returned an unexpected token response.";
constexpr const char* kNoAccessToken = "Google did not return an access token.";
constexpr const char* kUserInfoUnreachable = "Could not reach Google's userinfo endpoint.";
constexpr const char* kUnexpectedUserInfoAnswer = "Google returned an unexpected userinfo response.";
constexpr const char* kNoAccountEmail = "Google did not return an account email.";

enum class TokenGrant { AuthorizationCode, RefreshToken };

/// The failure texts of one endpoint.
struct AnswerTexts {
  const char* unreachable;
  std::string (*rejected)(int status);
  const char* unexpected;
};

std::string codeExchangeRejected(int status) {
  return "Google rejected the sign-in (token endpoint returned HTTP " + std::to_string(status) + ").";
}

// The status is ignored: every non-200 answer to a refresh yields the same text.
std::string refreshGrantRejected(int) {
  return kStoredSessionInvalid;
}

std::string userInfoRejected(int status) {
  return "Google refused the userinfo request (HTTP " + std::to_string(status) + ").";
}

/// Reads a status-200 answer's body as a JSON object into `document`. The failure text when that fails, else "".
std::string readJsonAnswer(const httplib::Result& response, const AnswerTexts& texts, rapidjson::Document& document) {
  // The checks run in order: no answer at all, then a status other than 200, then a body that is
  // not a JSON object. A 401 from userinfo, for example, gives "Google refused the userinfo
  // request (HTTP 401).".
  if (!response) return texts.unreachable;
  if (response->status != 200) return texts.rejected(response->status);
  if (!parseJsonObject(response->body, document)) return texts.unexpected;
  return {};
}

/// Posts `form` to the token endpoint. httplib sends the parameters sorted by name.
TokenResult requestToken(const OAuthEndpoints& endpoints, const httplib::Params& form, TokenGrant grant) {
  // The grant chooses the rejection text. A code exchange answered with 400 reads "...token
  // endpoint returned HTTP 400).", while a refresh reads kStoredSessionInvalid whatever the
  // status.
  const AnswerTexts texts{kTokenUnreachable,
                          grant == TokenGrant::AuthorizationCode ? codeExchangeRejected : refreshGrantRejected,
                          kUnexpectedTokenAnswer};
  TokenResult token;
  const auto client = makeHttpsClient(endpoints.tokenHost, static_cast<std::uint32_t>(endpoints.tokenPort), kTimeouts);
  rapidjson::Document document;
  // An empty text means that `document` holds a parsed object.
  token.errorMessage = readJsonAnswer(client->Post(kTokenPath, form), texts, document);
  if (!token.errorMessage.empty()) return token;

  token.accessToken = jsonStringMember(document, "access_token");
  // A refresh grant may hand on a new refresh token; the stored one is kept all the same.
  if (grant == TokenGrant::AuthorizationCode) token.refreshToken = jsonStringMember(document, "refresh_token");
  // A 200 answer without a usable access token still fails. `ok` stays false and `refreshToken`
  // may already be set.
  if (token.accessToken.empty()) {
    token.errorMessage = kNoAccessToken;
    return token;
  }
  token.ok = true;
  return token;
}

} // namespace

TokenResult exchangeAuthorizationCode(const OAuthEndpoints& endpoints, const std::string& clientId,
                                      const std::string& clientSecret, const std::string& code,
                                      const std::string& redirectUri, const std::string& codeVerifier) {
  // The redirect URI must be the very text sent in the authorization request, and the verifier is
  // the one whose S256 challenge went there. The entries are listed in name order.
  const httplib::Params form{
      {"client_id", clientId},
      {"client_secret", clientSecret},
      {"code", code},
      {"code_verifier", codeVerifier},
      {"grant_type", "authorization_code"},
      {"redirect_uri", redirectUri},
  };
  return requestToken(endpoints, form, TokenGrant::AuthorizationCode);
}

TokenResult refreshAccessToken(const OAuthEndpoints& endpoints, const std::string& clientId,
                               const std::string& clientSecret, const std::string& refreshToken) {
  // A refresh sends neither code, verifier nor redirect URI, only the stored refresh token.
  const httplib::Params form{
      {"client_id", clientId},
      {"client_secret", clientSecret},
      {"grant_type", "refresh_token"},
      {"refresh_token", refreshToken},
  };
  return requestToken(endpoints, form, TokenGrant::RefreshToken);
}

UserInfoResult requestUserInfo(const OAuthEndpoints& endpoints, const std::string& accessToken) {
  // A constant table, since it holds only string literals and a function pointer.
  static constexpr AnswerTexts kTexts{kUserInfoUnreachable, userInfoRejected, kUnexpectedUserInfoAnswer};
  UserInfoResult user;
  const auto client =
      makeHttpsClient(endpoints.userInfoHost, static_cast<std::uint32_t>(endpoints.userInfoPort), kTimeouts);
  rapidjson::Document document;
  // The access token goes only in the Authorization header, as a bearer token.
  user.errorMessage =
      readJsonAnswer(client->Get(kUserInfoPath, {{"Authorization", "Bearer " + accessToken}}), kTexts, document);
  if (!user.errorMessage.empty()) return user;

  user.userName = jsonStringMember(document, "name");
  user.userEmail = jsonStringMember(document, "email");
  // An empty name is accepted; only an empty email fails the request.
  if (user.userEmail.empty()) {
    user.errorMessage = kNoAccountEmail;
    return user;
  }
  user.ok = true;
  return user;
}

} // namespace zarn
