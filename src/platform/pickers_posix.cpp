#include "platform/pickers.h"

#include "platform/process.h"

#include <optional>
#include <vector>

namespace zarn {

namespace {

constexpr const char* kProjectFileFilterLabel = "ZARN Project (*.telvorproj)";
constexpr const char* kProjectFilePattern = "*.telvorproj";
// The longest starting location the file dialog takes; a longer one is cut so that the dialog still opens.
constexpr std::size_t kStartLocationMaxBytes = 4095;

using ArgumentVector = std::vector<std::string>;

/// `text` cut to at most `maxBytes` without splitting a UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

/// A folder as a dialog's starting location. The trailing "/" makes the dialog open inside the folder instead of
/// proposing the folder's name as the file to choose.
std::string startLocation(const std::string& folder) {
  std::string location = cutUtf8(folder, kStartLocationMaxBytes);
  if (location.empty() || location.back() != '/') location += '/';
  return location;
}

/// Runs the first dialog program that is installed and gives the path it printed, "" when it was cancelled or
/// failed. Only a missing program passes on to the next: a cancelled dialog must not be followed by another.
std::string runFirstInstalledDialog(const std::vector<ArgumentVector>& dialogs) {
  for (const ArgumentVector& argv : dialogs) {
    if (findProgram(argv.front()).empty()) continue;
    std::optional<std::string> chosen = runProcessForOutput(argv);
    if (!chosen) return {};
    if (!chosen->empty() && chosen->back() == '\n') chosen->pop_back();
    return *chosen;
  }
  return {};
}

} // namespace

std::string browseForFolder(const std::string& title, const std::string& currentFolder) {
  // zenity gets every text inside an option's own argument; kdialog takes the start folder as a separate operand.
  ArgumentVector zenity{"zenity", "--file-selection", "--directory", "--title=" + title};
  ArgumentVector kdialog{"kdialog", "--title", title, "--getexistingdirectory"};
  // The dialog opens where the caller's location field points, which is where the user is most likely to pick.
  if (!currentFolder.empty()) {
    zenity.push_back("--filename=" + startLocation(currentFolder));
    kdialog.push_back(asOperand(startLocation(currentFolder)));
  }
  return runFirstInstalledDialog({zenity, kdialog});
}

std::string browseForProjectFile(const std::string& title, const std::string& startFolder) {
  ArgumentVector zenity{"zenity", "--file-selection", "--title=" + title,
                        std::string("--file-filter=") + kProjectFileFilterLabel + " | " + kProjectFilePattern};
  if (!startFolder.empty()) zenity.push_back("--filename=" + startLocation(startFolder));
  // kdialog takes the start folder and the filter as positions; "." stands for "no start folder given".
  const ArgumentVector kdialog{"kdialog", "--title", title, "--getopenfilename",
                               startFolder.empty() ? std::string(".") : asOperand(startLocation(startFolder)),
                               std::string(kProjectFilePattern) + "|" + kProjectFileFilterLabel};
  return runFirstInstalledDialog({zenity, kdialog});
}

} // namespace zarn
