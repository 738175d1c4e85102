#pragma once

// The signal dispositions every program of the project sets up first, before it starts any thread.
namespace zarn {

/// Ignores SIGPIPE, so that writing to a connection that its peer has reset fails with EPIPE instead of ending the
/// process: OpenSSL sends its closing notice with a plain write(). Call first in main(), before any thread exists.
/// Programs started through platform/process.h get the default disposition back.
void ignoreBrokenPipeSignal();

} // namespace zarn
