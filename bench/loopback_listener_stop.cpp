// How long the UI thread waits when a sign-in is cancelled while clients hold connections to the loopback
// listener, and how soon a valid redirect is answered while 200 idle connections are open.
#include "LoopbackClients.h"
#include "support/FileReading.h"
#include "signin/SignInManager.h"
#include "state/LauncherSettings.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace zarn;

namespace {

using Clock = std::chrono::steady_clock;

// The cancel is held to 5 ms at the median; the redirect with idle connections to 1 s.
constexpr double kStopAimMs = 5.0;
constexpr double kServeAimMs = 1000.0;
constexpr int kIdleConnections = 200;
// An odd count makes rounds[size / 2] the true middle: with 9 rounds, index 4.
constexpr int kRounds = 9;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// An "xdg-open" that writes the address it is given into `record`, first on PATH.
void installRecordingBrowser(const fs::path& folder, const fs::path& record) {
  const fs::path script = folder / "xdg-open";
  // The script writes to a ".tmp" file and then renames it, so the record never exists
  // half-written while beginSignIn polls for it.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".tmp' && mv '"
                        << record.string() << ".tmp' '" << record.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  // Prepended, so this script is found before any system xdg-open.
  setenv("PATH", (folder.string() + ":" + std::getenv("PATH")).c_str(), 1);
}

/// Starts a sign-in and returns the listener's port and the attempt's state text, read from the opened address.
std::pair<int, std::string> beginSignIn(SignInManager& manager, const fs::path& record) {
  std::error_code ignored;
  // Removed first, so the wait below sees only this attempt's address.
  fs::remove(record, ignored);
  manager.beginSignIn();
  while (!fs::exists(record)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string address = zarn::test::readFileIfPresent(record).value_or(std::string());
  const std::string uri = httplib::detail::decode_url(address.substr(address.find("redirect_uri=") + 13), false);
  const std::size_t stateAt = address.find("&state=") + 7;
  return {std::atoi(uri.c_str() + uri.rfind(':') + 1), address.substr(stateAt, address.find('&', stateAt) - stateAt)};
}

/// The median is held against the aim; the slowest round shows what the machine's load adds.
void report(const char* what, double median, double slowest, double aim) {
  std::printf("%-40s median %8.2f ms  slowest %8.2f ms  aim <= %5.0f ms  %s\n", what, median, slowest, aim,
              median <= aim ? "met" : "MISSED");
}

} // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("loopback-bench-" + std::to_string(getpid()));
  fs::create_directories(folder / "bin");
  const fs::path record = folder / "opened-url";
  installRecordingBrowser(folder / "bin", record);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  LauncherSettings settings((folder / "Launcher.conf").string());
  SignInManager manager("client", "secret", settings);

  // Each case opens a client of its own kind against the port. It is kept in a shared_ptr<void> so
  // it stays alive through the cancel, and an empty pointer measures a cancel with nothing
  // connected.
  struct Holder {
    const char* name;
    std::function<std::shared_ptr<void>(int port)> open;
  };
  const Holder holders[] = {
      {"cancel, no client", [](int) { return std::shared_ptr<void>(); }},
      {"cancel, kept-alive connection",
       [](int port) {
         auto client = std::make_shared<httplib::Client>("127.0.0.1", port);
         client->set_keep_alive(true);
         // A finished request on a kept-alive client leaves the connection open on the listener.
         client->Get("/favicon.ico");
         return std::shared_ptr<void>(client);
       }},
      {"cancel, pre-connected idle socket",
       [](int port) { return std::shared_ptr<void>(std::make_shared<test::IdleConnection>(port)); }},
      {"cancel, byte-a-second client",
       [](int port) {
         auto client = std::make_shared<test::TricklingClient>(port);
         // Waits until the trickle has begun, so the listener is in the middle of a read when the
         // cancel comes.
         client->waitUntilSending();
         return std::shared_ptr<void>(client);
       }},
  };
  for (const Holder& holder : holders) {
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round) {
      const int port = beginSignIn(manager, record).first;
      // Released only at the end of the iteration, after the cancel has been timed.
      const std::shared_ptr<void> held = holder.open(port);
      const auto start = Clock::now();
      manager.cancel();
      rounds.push_back(millisecondsSince(start));
    }
    std::sort(rounds.begin(), rounds.end());
    report(holder.name, rounds[rounds.size() / 2], rounds.back(), kStopAimMs);
  }

  const auto [port, state] = beginSignIn(manager, record);
  std::vector<test::IdleConnection> idle;
  // The idle connections are opened before the real request, so the listener holds all 200 while
  // it answers.
  for (int i = 0; i < kIdleConnections; ++i) idle.emplace_back(port);
  httplib::Client browser("127.0.0.1", port);
  // A long read timeout means a slow answer is measured rather than cut off.
  browser.set_read_timeout(std::chrono::seconds(300));
  const auto start = Clock::now();
  // The state read from the opened address makes this a valid redirect for the current attempt.
  const httplib::Result answer = browser.Get(("/?code=bench&state=" + state).c_str());
  const double served = millisecondsSince(start);
  report("valid redirect answered, 200 idle open", served, served, kServeAimMs);
  // A non-200 answer adds a note but leaves the exit code at 0.
  if (!answer || answer->status != 200) std::printf("  (the redirect was not answered with 200)\n");
  manager.cancel();

  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
