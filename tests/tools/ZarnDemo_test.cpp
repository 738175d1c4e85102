#include "app/X11Session.h"

#include "platform/single_instance.h"
#include "support/FileReading.h"
#include "support/ProcessScan.h"
#include "support/ScopedEnvironment.h"
#include "support/SignalDisposition.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

// The demo runner's life around its demo launcher: hang-ups, a launcher that never outlives the runner, one demo
// per folder, the demo launcher's own runtime folder, the server key's mode and the held downloads. Each test runs
// the real runner and demo launcher on a private X server.
namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;
using test::TempDir;
using x11test::ChildProcess;

// Generous for a two-core machine that renders in software; every wait ends as soon as its condition holds.
constexpr auto kBound = 90s;
constexpr const char* kReady = "Press Ctrl+C to stop the demo.";
constexpr const char* kHeld = "An editor download is held";

bool waitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

/// How many times `text` occurs in `haystack`.
size_t occurrences(const std::string& haystack, const std::string& text) {
  size_t count = 0;
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) ++count;
  return count;
}

/// Live demo launchers of `folder` (a zombie's command line is empty).
std::map<pid_t, std::string> demoLaunchers(const fs::path& folder) {
  return test::processesWhere([&](const std::string& commandLine) {
    return commandLine.starts_with(ZARN_DEMO_LAUNCHER) && commandLine.find(folder.string()) != std::string::npos;
  });
}

/// The parent of `pid` from its status; -1 when it has ended.
pid_t parentOf(pid_t pid) {
  std::istringstream in(test::readFileIfPresent("/proc/" + std::to_string(pid) + "/status").value_or(""));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("PPid:")) return std::stoi(line.substr(5));
  }
  return -1;
}

/// True when a process holds the lock on `path`.
bool lockHeld(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

mode_t permissionBits(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

/// The number after "https://127.0.0.1:" on the runner's line that starts with `label`.
int portOn(const std::string& output, const std::string& label) {
  std::smatch match;
  const std::regex line(label + R"(:\s+https://127\.0\.0\.1:(\d+))");
  return std::regex_search(output, match, line) ? std::stoi(match[1]) : 0;
}

class ZarnDemoTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(xvfb.start(error)) << error;
    environment = xvfb.userEnvironment(temp.path());
  }

  void TearDown() override {
    for (ChildProcess* runner : {&first, &second}) {
      runner->kill(SIGTERM);
      runner->waitForExit(kBound);
    }
  }

  /// Starts a runner on the test's demo folder, with the stand-in browser, in a session and process group of its
  /// own like a job of a terminal; standard output and error go to `outputFile`.
  bool start(ChildProcess& runner, const fs::path& outputFile, std::vector<std::string> flags = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec >&2; exec setsid \"$@\"", "sh", ZARN_DEMO, "--folder",
                                     demo.string(), "--stand-in-browser"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return runner.start(argv, environment, outputFile);
  }

  /// Starts the first runner and waits until its servers run and its launcher started.
  bool startDemo(std::vector<std::string> flags = {}) {
    return start(first, output, std::move(flags)) &&
           waitUntil([&] { return readFile(output).find(kReady) != std::string::npos; }) &&
           waitUntil([&] { return !demoLaunchers(demo).empty(); });
  }

  /// Ctrl+C to the first runner: it ends normally.
  void stopDemo() {
    first.kill(SIGINT);
    EXPECT_EQ(first.waitForExit(kBound), std::optional<int>(0)) << readFile(output);
  }

  /// The token endpoint of the running demo's provider trades `refreshToken` for new tokens; the new refresh
  /// token, or "" when the provider refused.
  std::string refresh(const std::string& refreshToken) {
    rapidjson::Document config;
    config.Parse(readFile(demo / "launcher" / "launcher_config.json").c_str());
    if (!config.IsObject()) return {};
    httplib::SSLClient client("127.0.0.1", portOn(readFile(output), "identity provider"));
    client.set_ca_cert_path((demo / "tls" / "ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    const auto answer = client.Post("/token", httplib::Params{
                                                  {"grant_type", "refresh_token"},
                                                  {"refresh_token", refreshToken},
                                                  {"client_id", config["google_client_id"].GetString()},
                                                  {"client_secret", config["google_client_secret"].GetString()},
                                              });
    if (!answer || answer->status != 200) return {};
    rapidjson::Document tokens;
    tokens.Parse(answer->body.c_str());
    return tokens.IsObject() && tokens.HasMember("refresh_token") ? tokens["refresh_token"].GetString() : "";
  }

  TempDir temp;
  const fs::path demo = temp / "demo";
  const fs::path output = temp / "demo.out";
  x11test::XvfbServer xvfb;
  std::map<std::string, std::string> environment;
  ChildProcess first;
  ChildProcess second;
};

TEST_F(ZarnDemoTest, AHangUpOfTheTerminalKeepsTheProvidersRefreshTokensForTheNextRun) {
  test::writeFile(demo / "provider-refresh-tokens", "earlier-run-token\n");
  ASSERT_TRUE(startDemo()) << readFile(output);
  const std::string issued = refresh("earlier-run-token");
  ASSERT_FALSE(issued.empty()) << readFile(output);

  // Closing the terminal hangs up the whole job: the runner and its launcher.
  ASSERT_EQ(::kill(-first.pid(), SIGHUP), 0);
  ASSERT_TRUE(first.waitForExit(kBound));
  EXPECT_NE(readFile(demo / "provider-refresh-tokens").find(issued + "\n"), std::string::npos);

  // The next run's provider takes the token that the hung-up run handed out.
  ASSERT_TRUE(startDemo()) << readFile(output);
  EXPECT_FALSE(refresh(issued).empty()) << readFile(output);
  stopDemo();
}

class DemoLauncherLifetimeTest : public ZarnDemoTest, public ::testing::WithParamInterface<int> {};

TEST_P(DemoLauncherLifetimeTest, TheDemoLauncherEndsWhenTheRunnerAloneIsKilled) {
  ASSERT_TRUE(startDemo()) << readFile(output);
  first.kill(GetParam());
  ASSERT_TRUE(first.waitForExit(kBound));
  EXPECT_TRUE(waitUntil([&] { return demoLaunchers(demo).empty(); }));

  // Nothing holds the folder: the next run starts its launcher.
  ASSERT_TRUE(startDemo()) << readFile(output);
  stopDemo();
}

INSTANTIATE_TEST_SUITE_P(Signals, DemoLauncherLifetimeTest, ::testing::Values(SIGHUP, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return signal.param == SIGHUP ? std::string("HangUp") : std::string("Kill");
                         });

TEST_F(ZarnDemoTest, ASecondRunnerOnTheFolderSaysTheDemoIsRunningAndFails) {
  ASSERT_TRUE(startDemo()) << readFile(output);
  const std::string before = readFile(demo / "launcher" / "launcher_config.json");

  ASSERT_TRUE(start(second, temp / "second.out"));
  const std::optional<int> status = second.waitForExit(kBound);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_NE(readFile(temp / "second.out").find("is already running"), std::string::npos)
      << readFile(temp / "second.out");

  // The first demo runs on as it was.
  EXPECT_FALSE(first.waitForExit(0ms));
  EXPECT_EQ(readFile(demo / "launcher" / "launcher_config.json"), before);
  EXPECT_EQ(demoLaunchers(demo).size(), 1u);
  stopDemo();
}

TEST_F(ZarnDemoTest, ADemoLauncherLeftBehindMakesTheRunnerSayTheDemoIsRunningAndFail) {
  // A demo launcher of an earlier runner that still holds its single-instance lock.
  fs::create_directories(demo / "runtime");
  test::ScopedEnvironment scoped;
  scoped.set("XDG_RUNTIME_DIR", (demo / "runtime").string());
  SingleInstanceGuard leftBehind;
  ASSERT_EQ(leftBehind.acquire(), SingleInstanceGuard::Outcome::Acquired);

  ASSERT_TRUE(start(first, output));
  const std::optional<int> status = first.waitForExit(kBound);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_NE(readFile(output).find("is already running"), std::string::npos) << readFile(output);
}

TEST_F(ZarnDemoTest, TheDemoLauncherKeepsItsLockInARuntimeFolderOfItsOwn) {
  // The user's own launcher runs and holds the lock in the user's runtime folder.
  test::ScopedEnvironment scoped;
  scoped.set("XDG_RUNTIME_DIR", (temp / "runtime").string());
  SingleInstanceGuard usersLauncher;
  ASSERT_EQ(usersLauncher.acquire(), SingleInstanceGuard::Outcome::Acquired);

  ASSERT_TRUE(startDemo()) << readFile(output);
  x11test::X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  EXPECT_NE(x.waitForWindow("ZARN Launcher", kBound), 0u) << readFile(output);
  EXPECT_EQ(permissionBits(demo / "runtime"), 0700u);
  EXPECT_TRUE(lockHeld(singleInstanceLockPath(demo / "runtime")));
  stopDemo();
}

TEST_F(ZarnDemoTest, TheRunnerAndItsDemoLauncherCannotBeEndedByABrokenConnection) {
  ASSERT_TRUE(startDemo()) << readFile(output);
  x11test::X11Client x(xvfb.display());
  ASSERT_TRUE(x.connected());
  ASSERT_NE(x.waitForWindow("ZARN Launcher", kBound), 0u) << readFile(output);
  const std::map<pid_t, std::string> launchers = demoLaunchers(demo);
  ASSERT_EQ(launchers.size(), 1u);
  const pid_t launcher = launchers.begin()->first;
  // The runner hands its child the default; the demo launcher sets it again itself.
  EXPECT_EQ(test::processIgnores(launcher, SIGPIPE), std::optional<bool>(true));
  EXPECT_EQ(test::processIgnores(parentOf(launcher), SIGPIPE), std::optional<bool>(true));
  stopDemo();
}

TEST_F(ZarnDemoTest, AskedForTheStandInBrowserItSaysSoInsteadOfNoBrowserFound) {
  ASSERT_TRUE(startDemo()) << readFile(output);
  EXPECT_NE(readFile(output).find("The stand-in browser approves the sign-in for you (--stand-in-browser)."),
            std::string::npos)
      << readFile(output);
  EXPECT_EQ(readFile(output).find("No web browser found"), std::string::npos) << readFile(output);
  stopDemo();
}

TEST_F(ZarnDemoTest, TheServerKeyIsReadableByItsOwnerAlone) {
  ASSERT_TRUE(startDemo()) << readFile(output);
  EXPECT_EQ(permissionBits(demo / "tls" / "server-key.pem"), 0600u);
  stopDemo();

  // A folder from a time when the key was readable by all.
  fs::permissions(demo / "tls" / "server-key.pem", fs::perms::group_read | fs::perms::others_read,
                  fs::perm_options::add);
  ASSERT_TRUE(startDemo()) << readFile(output);
  EXPECT_EQ(permissionBits(demo / "tls" / "server-key.pem"), 0600u);
  stopDemo();
}

TEST_F(ZarnDemoTest, HoldDownloadHoldsEachDownloadUntilSigusr1) {
  ASSERT_TRUE(startDemo({"--hold-download"})) << readFile(output);
  const int port = portOn(readFile(output), "update server");
  ASSERT_GT(port, 0) << readFile(output);
  // The package is served encrypted.
  const auto packageSize = fs::file_size(demo / "server" / "editor-package.zip.container");

  for (size_t download = 1; download <= 2; ++download) {
    std::atomic<bool> done = false;
    int status = 0;
    size_t received = 0;
    std::thread client([&] {
      httplib::SSLClient https("127.0.0.1", port);
      https.set_ca_cert_path((demo / "tls" / "ca.pem").c_str());
      https.enable_server_certificate_verification(true);
      https.set_read_timeout(kBound);
      if (const httplib::Result answer = https.Get("/packages/editor-package.zip")) {
        status = answer->status;
        received = answer->body.size();
      }
      done = true;
    });
    const bool held = waitUntil([&] { return occurrences(readFile(output), kHeld) == download; });
    EXPECT_TRUE(held) << "download " << download << ": " << readFile(output);
    EXPECT_FALSE(done);
    first.kill(SIGUSR1);
    client.join();
    EXPECT_EQ(status, 200) << "download " << download;
    EXPECT_EQ(received, packageSize) << "download " << download;
  }
  stopDemo();
}

} // namespace
} // namespace zarn
