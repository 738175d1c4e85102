#include "platform/https_client.h"

namespace zarn {

std::unique_ptr<httplib::SSLClient> makeHttpsClient(const std::string& host, std::uint32_t port,
                                                    const RequestTimeouts& timeouts) {
  auto client = std::make_unique<httplib::SSLClient>(host, static_cast<int>(port));
  client->enable_server_certificate_verification(true);
  client->set_follow_location(false);
  // Targets go out byte for byte: the client's own encoding would turn "+", "," and ";" into escapes, asking the
  // server for another resource than the URL names.
  client->set_url_encode(false);
  client->set_connection_timeout(timeouts.connection);
  if (timeouts.read) client->set_read_timeout(*timeouts.read);
  return client;
}

} // namespace zarn
