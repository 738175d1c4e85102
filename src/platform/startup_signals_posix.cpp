/*
 * Sets SIGPIPE to be ignored, with an empty signal mask, for the whole process.
 */
#include "platform/startup_signals.h"

#include <csignal>

namespace zarn {

void ignoreBrokenPipeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace zarn
