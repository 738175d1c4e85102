#pragma once

#include <cstdint>
#include <string>

namespace zarn {

/// The address the provider sends the browser back to: "http://127.0.0.1:" and the port, with no path.
/// The authorization request and the code exchange must carry the very same text.
std::string loopbackRedirectUri(std::int32_t port);

} // namespace zarn
