// Stands in for the user's browser where there is none (tests, a machine without a desktop). Started as
// "xdg-open ADDRESS" on the provider's authorization page, it does what a person does there: loads the page
// (trusting what SSL_CERT_FILE names for an https page), presses its one button by sending the page's form,
// follows the redirect that answers it to the launcher's loopback listener, and exits 0 when the listener
// answered with status 200. Anything that is not a web address (a folder to show) it cannot open: exit 1.

#include "platform/startup_signals.h"

#include <httplib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

struct Address {
  /// "scheme://host:port", as httplib's client takes it.
  std::string origin;
  std::string scheme;
  /// Path and query, as a browser puts them on the request line.
  std::string target;
};

std::optional<Address> parseAddress(const std::string& text) {
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  Address address;
  address.scheme = text.substr(0, schemeEnd);
  if (address.scheme != "http" && address.scheme != "https") return std::nullopt;
  const std::size_t authorityEnd = text.find_first_of("/?#", schemeEnd + 3);
  address.origin = text.substr(0, authorityEnd);
  address.target = authorityEnd == std::string::npos ? "" : text.substr(authorityEnd);
  address.target = address.target.substr(0, address.target.find('#'));
  if (address.target.empty() || address.target.front() != '/') address.target = "/" + address.target;
  return address;
}

/// The value of `name="…"` inside one tag; "" when the tag has no such attribute.
std::string attribute(const std::string& tag, const std::string& name) {
  const std::string opening = name + "=\"";
  const std::size_t start = tag.find(opening);
  if (start == std::string::npos) return {};
  const std::size_t valueStart = start + opening.size();
  return tag.substr(valueStart, tag.find('"', valueStart) - valueStart);
}

/// The page's first form: where it goes and its hidden fields, which is all that pressing its button sends.
struct Form {
  std::string action;
  httplib::Params fields;
};

std::optional<Form> firstForm(const std::string& page) {
  const std::size_t formStart = page.find("<form");
  if (formStart == std::string::npos) return std::nullopt;
  const std::size_t formEnd = page.find("</form>", formStart);
  Form form;
  form.action = attribute(page.substr(formStart, page.find('>', formStart) - formStart), "action");
  for (std::size_t input = page.find("<input", formStart); input < formEnd; input = page.find("<input", input + 1)) {
    const std::string tag = page.substr(input, page.find('>', input) - input);
    if (attribute(tag, "type") == "hidden") form.fields.emplace(attribute(tag, "name"), attribute(tag, "value"));
  }
  if (form.action.empty() || form.action.front() != '/') return std::nullopt;
  return form;
}

httplib::Client clientFor(const Address& address) {
  httplib::Client client(address.origin);
  client.enable_server_certificate_verification(true);
  return client;
}

int fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "stand-in browser: %s %s\n", what, detail.c_str());
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  zarn::ignoreBrokenPipeSignal();
  if (argc != 2) return fail("expected one address");
  const std::optional<Address> page = parseAddress(argv[1]);
  if (!page) return fail("can only open web addresses, not", argv[1]);

  httplib::Client provider = clientFor(*page);
  provider.set_url_encode(false);
  httplib::Result answer = provider.Get(page->target.c_str());
  if (!answer) return fail("the provider did not answer", httplib::to_string(answer.error()));
  if (answer->status == 200) {
    const std::optional<Form> form = firstForm(answer->body);
    if (!form) return fail("the provider's page has no form to send");
    answer = provider.Post(form->action.c_str(), form->fields);
    if (!answer) return fail("the provider did not answer the form", httplib::to_string(answer.error()));
  }
  if (answer->status / 100 != 3) return fail("the provider did not redirect", std::to_string(answer->status));

  const std::optional<Address> back = parseAddress(answer->get_header_value("Location"));
  if (!back || back->scheme != "http") return fail("the redirect is not an http address");
  httplib::Client listener = clientFor(*back);
  // httplib hands the Location value over percent-decoded; its own encoding restores what a browser would send.
  listener.set_url_encode(true);
  const httplib::Result landing = listener.Get(back->target.c_str());
  if (!landing) return fail("the loopback listener did not answer", httplib::to_string(landing.error()));
  if (landing->status != 200) {
    return fail("the loopback listener answered", std::to_string(landing->status) + " to " + back->target);
  }
  return 0;
}
