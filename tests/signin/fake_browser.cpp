// Stands in for the user's browser: started as "xdg-open ADDRESS", it opens the provider's authorization page
// (trusting what SSL_CERT_FILE names), follows the redirect that page answers with to the launcher's loopback
// listener, and exits 0 when the listener answered with status 200.

#include <httplib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

struct Address {
  std::string scheme;
  std::string host;
  int port = 0;
  /// Path and query, as a browser puts them on the request line.
  std::string target;
};

std::optional<Address> parseAddress(const std::string& text) {
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  Address address;
  address.scheme = text.substr(0, schemeEnd);
  const std::size_t authorityStart = schemeEnd + 3;
  const std::size_t authorityEnd = text.find_first_of("/?#", authorityStart);
  const std::string authority = text.substr(authorityStart, authorityEnd - authorityStart);
  const std::size_t colon = authority.rfind(':');
  address.host = authority.substr(0, colon);
  address.port = colon == std::string::npos ? (address.scheme == "https" ? 443 : 80)
                                            : std::atoi(authority.c_str() + colon + 1);
  address.target = authorityEnd == std::string::npos ? "" : text.substr(authorityEnd);
  address.target = address.target.substr(0, address.target.find('#'));
  if (address.target.empty() || address.target.front() != '/') address.target = "/" + address.target;
  return address;
}

int fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fake browser: %s %s\n", what, detail.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("expected one address");
  const std::optional<Address> page = parseAddress(argv[1]);
  if (!page || page->scheme != "https") return fail("the authorization page is not an https address");

  httplib::SSLClient provider(page->host, page->port);
  provider.enable_server_certificate_verification(true);
  provider.set_url_encode(false);
  const httplib::Result answer = provider.Get(page->target.c_str());
  if (!answer) return fail("the provider did not answer", httplib::to_string(answer.error()));
  if (answer->status / 100 != 3) return fail("the provider did not redirect");

  const std::optional<Address> back = parseAddress(answer->get_header_value("Location"));
  if (!back || back->scheme != "http") return fail("the redirect is not an http address");
  httplib::Client listener(back->host, back->port);
  // httplib hands the Location value over percent-decoded; its own encoding restores what a browser would send.
  listener.set_url_encode(true);
  const httplib::Result landing = listener.Get(back->target.c_str());
  if (!landing) return fail("the loopback listener did not answer", httplib::to_string(landing.error()));
  if (landing->status != 200) return fail("the loopback listener answered", std::to_string(landing->status) + " to " + back->target);
  return 0;
}
