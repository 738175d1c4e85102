#pragma once

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The demo launcher as the runner's one child: started with an environment of the runner's choice, it runs
// until it ends by itself or the runner is told to stop, and is always reaped. It never outlives the runner.
namespace zarn::demo {

/// Blocks the stop signals (SIGHUP, SIGINT, SIGTERM, each unless ignored), SIGUSR1 and SIGCHLD in the calling
/// thread. Call before any other thread exists, so that only `runUntilStopped` takes them.
sigset_t blockStopSignals();

/// Starts `argv` (no shell) with this process's environment plus `environment` (a value replaces the inherited
/// one) and the default dispositions of the stop signals and SIGPIPE; it is killed when the calling thread ends.
/// Waits until it ends, or until a stop signal arrives, in which case it is asked to end (SIGTERM, then SIGKILL after a bound) and reaped.
/// Returns its exit status (128 + signal when killed), 0 when this process was told to stop, or -1 with `error`
/// when it could not start. Each SIGUSR1 that arrives meanwhile runs `onUserSignal`.
int runUntilStopped(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                    const sigset_t& stopSignals, const std::function<void()>& onUserSignal, std::string& error);

} // namespace zarn::demo
