#include "app/LauncherRun.h"

#include "app/FontLookup.h"
#include "ui/host/UiHost.h"
#include "ui/host/UiTheme.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace zarn {
namespace {

constexpr const char* kWindowTitle = "ZARN Launcher";
constexpr std::int32_t kWindowWidth = 1180;
constexpr std::int32_t kWindowHeight = 740;
constexpr std::int32_t kMinimumWidth = 900;
constexpr std::int32_t kMinimumHeight = 560;

std::string currentFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  return ec ? std::string() : folder.string();
}

} // namespace

int runLauncher(const LauncherAppOptions& options, SingleInstanceGuard& guard) {
  // 2-4. The application before the window, then the window's description and font.
  auto app = std::make_unique<LauncherApp>(options);
  const std::string fontPath = findUiFont(options.launcherFolder, currentFolder());
  UiHostDesc desc;
  desc.title = kWindowTitle;
  desc.width = kWindowWidth;
  desc.height = kWindowHeight;
  desc.minWidth = kMinimumWidth;
  desc.minHeight = kMinimumHeight;
  desc.fontPath = fontPath.c_str();
  desc.reserved = 0;
  desc.resizable = true;

  // 5. The window. A failed start skips the loop, but the application is still torn down in order so that a
  // session restore it began is joined.
  int exitCode = 0;
  auto host = std::make_unique<UiHost>();
  std::string hostError;
  if (!host->initialize(desc, &hostError)) {
    std::fprintf(stderr, "[Launcher] UI host failed: %s\n", hostError.c_str());
    guard.release();
    exitCode = 1;
  } else {
    uiThemeInitialize(host->integration);
    app->connectWindow(*host);
    float clearColour[4] = {};
    while (host->beginFrame()) {
      uiThemeSetScale(host->dpiScale());
      uiThemeTick(host->frameSeconds);
      uiThemeApplyStyle();
      app->drawFrame();
      uiThemeBackgroundFloat(clearColour);
      if (!host->presentFrame(clearColour)) {
        break;
      }
    }
    host->shutdown();
    guard.release();
  }

  // Teardown: the host, then the application (whose managers join their workers).
  host.reset();
  app.reset();
  return exitCode;
}

} // namespace zarn
