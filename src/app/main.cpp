#include "app/LauncherMain.h"

int main() {
  return zarn::runLauncher(zarn::LauncherAppOptions{});
}
