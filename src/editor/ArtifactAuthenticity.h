#pragma once

#include <string>

namespace zarn {

class EditorUpdateManager;

/// Asks the update server (the host and port of the manager's manifest URL) whether `sha256` belongs to a genuine
/// artifact. True only for status 200 with a JSON object whose "genuine" is the boolean true; otherwise false with
/// the reason in `error`. A cancel of the manager's run ends the request at once, as if the server were unreachable.
bool verifyPackageAuthenticity(const EditorUpdateManager& manager, const std::string& sha256, std::string& error);

} // namespace zarn
