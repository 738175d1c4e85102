/*
 * Runs windowed tests against a private X server. ChildProcess forks and execs a program with a
 * merged environment, then signals and reaps it. XvfbServer uses a ChildProcess to start Xvfb,
 * learns the display number through a pipe, and builds environments for programs that open windows
 * on it. X11Client connects to that display to find windows by title, read pixels back, and inject
 * pointer, button and key input, mostly through XTest. The expected order is: start the server,
 * launch programs with its environment, open a client on its display, then wait for the window
 * before sending input.
 */
#include "X11Session.h"

#include "support/FileReading.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace zarn::x11test {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kServerStartBound = std::chrono::seconds(30);
/// Between a press and its release, and between keys: a few frames of the launcher, as a person's hand gives.
constexpr auto kInputPause = std::chrono::milliseconds(60);

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

// Copies the current process environment, drops every variable named in overrides, then appends
// the overrides. For example, a parent DISPLAY=:0 with an override DISPLAY=:5 leaves only
// DISPLAY=:5, at the end of the list. An entry with no '=' uses its whole text as the name.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (overrides.find(name) == overrides.end()) {
      merged.push_back(text);
    }
  }
  for (const auto& [name, value] : overrides) {
    merged.push_back(name + "=" + value);
  }
  return merged;
}

// Builds an execve-style array, ending in nullptr, that points into texts. The strings must not be
// resized or destroyed while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) {
    result.push_back(text.data());
  }
  result.push_back(nullptr);
  return result;
}

/// Names of the window and of its children, depth first, until one matches.
Window findTitled(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    const bool match = title == name;
    XFree(name);
    if (match) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        return window;
      }
    }
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
    return 0;
  }
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    found = findTitled(display, children[i], title);
  }
  if (children) {
    XFree(children);
  }
  return found;
}

// Sends a synthetic Button1 event through XSendEvent, with window-relative coordinates. The
// release carries Button1Mask in its state because the button counts as held until that event.
void sendButton(Display* display, Window window, int x, int y, int type) {
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.same_screen = True;
  event.xbutton.button = Button1;
  event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
  event.xbutton.time = CurrentTime;
  XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
  XFlush(display);
}

/// A pixel value of a TrueColor image as red, green and blue, by the image's channel masks.
Rgb toRgb(const XImage* image, unsigned long value) {
  const auto channel = [value](unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<int>((value >> shift) & mask);
  };
  return {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
}

/// Requests on a window that just went away must not end the test process, which is Xlib's default.
int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

// Reaps after SIGKILL so that no zombie is left behind.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(SIGKILL);
    waitForExit(std::chrono::seconds(10));
  }
}

// Argument and environment arrays are built before fork, so the child only makes system calls. The
// result reports only whether fork succeeded; a failed execve shows up later as exit code 127.
// execve does not search PATH, so argv[0] must be a path.
bool ChildProcess::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& stderrFile, int keepOpenFd) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = mergedEnvironment(environment);
  std::vector<char*> argumentPointers = pointers(arguments);
  std::vector<char*> variablePointers = pointers(variables);
  const int errorFd =
      stderrFile.empty() ? -1 : ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Recorded before fork, so the child can tell whether the parent died before prctl took effect.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Should the test program die without ending its children (a crash), the server and the launchers must not
    // outlive it, nor keep its standard error open. The cases start their children from the main thread, which
    // lives as long as the program.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent is already gone, the death signal will never arrive, so the child gives up.
    if (getppid() != parent) _exit(127);
    // The test sends its children signals; one started from a background job of a shell would otherwise inherit
    // SIGINT and SIGQUIT ignored, and keep them so.
    for (int number = 1; number < NSIG; ++number) {
      // SIGKILL and SIGSTOP cannot be changed.
      if (number != SIGKILL && number != SIGSTOP) signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    // The signal mask is inherited from the forking thread and would survive execve, so it is
    // cleared.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (errorFd >= 0) {
      dup2(errorFd, STDERR_FILENO);
    }
    // Standard input and output go to /dev/null. Standard error stays the parent's unless a file
    // was given.
    const int devNull = ::open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    if (keepOpenFd >= 0) {
      // Clears FD_CLOEXEC on this one descriptor, so it alone survives execve. Xvfb uses this to
      // get its pipe end.
      fcntl(keepOpenFd, F_SETFD, 0);
    }
    execve(argumentPointers[0], argumentPointers.data(), variablePointers.data());
    _exit(127);
  }
  // The parent closes its copy; the child already holds its own.
  if (errorFd >= 0) {
    ::close(errorFd);
  }
  return pid_ > 0;
}

// Polls waitpid without blocking every kPollInterval until the deadline passes. It returns the
// exit code, or 128 plus the signal number, so SIGKILL (9) gives 137. It returns nullopt on
// timeout, on a waitpid error, or when there is no child. After reaping, pid_ becomes -1, so later
// kill calls and the destructor do nothing.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) {
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

void ChildProcess::kill(int signal) {
  // The check keeps ::kill from ever receiving 0 or -1, which would signal the whole process group
  // or every process.
  if (pid_ > 0) {
    ::kill(pid_, signal);
  }
}

// Asks Xvfb to stop with SIGTERM and waits up to ten seconds for it to exit.
XvfbServer::~XvfbServer() {
  server_.kill(SIGTERM);
  server_.waitForExit(std::chrono::seconds(10));
}

bool XvfbServer::start(std::string& error, int width, int height) {
  int fds[2];
  // Both ends are close-on-exec; only the write end is handed to Xvfb through keepOpenFd.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return false;
  }
  // Xvfb picks a free display number itself and writes it to the descriptor once it accepts clients.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset keeps the server up when its last client disconnects, so tests can connect and close
  // clients freely.
  const bool started = server_.start({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"},
                                     {}, {}, fds[1]);
  ::close(fds[1]);
  if (!started) {
    ::close(fds[0]);
    error = "Xvfb could not be started";
    return false;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kServerStartBound;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd readable{fds[0], POLLIN, 0};
    // A 100 ms poll that times out or fails is simply retried until the deadline.
    if (::poll(&readable, 1, 100) <= 0) {
      continue;
    }
    char buffer[16];
    const ssize_t count = ::read(fds[0], buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // End of file or a read error ends the wait, with whatever text has arrived so far.
    if (count <= 0) {
      break;
    }
    number.append(buffer, static_cast<size_t>(count));
    // The number may arrive in pieces, such as "1" and then "2\n", which accumulate to "12".
    if (number.find('\n') != std::string::npos) {
      break;
    }
  }
  ::close(fds[0]);
  // Keeps the text before the newline, or all of it if no newline came.
  number = number.substr(0, number.find('\n'));
  if (number.empty()) {
    error = "Xvfb did not report a display";
    return false;
  }
  display_ = ":" + number;
  return true;
}

// Environment for any program that opens a window on this server.
std::map<std::string, std::string> XvfbServer::windowEnvironment() const {
  return {
      {"DISPLAY", display_},
      // Mesa and Xlib keep allocations until exit; the launcher's own code is leak-checked by the headless tests.
      {"ASAN_OPTIONS", "detect_leaks=0"},
      // Mesa hands work to its rasteriser and shader-cache threads through raw futexes, which ThreadSanitizer
      // cannot see: with rendering on the drawing thread itself and no disk cache, the driver starts no thread
      // and the reports stay with the launcher's code. Set here, for every window process and its children,
      // rather than in CTest's environment lists.
      {"LP_NUM_THREADS", "0"},
      {"MESA_SHADER_CACHE_DISABLE", "true"},
  };
}

// Creates user and runtime folders under folder and points HOME and XDG_RUNTIME_DIR at them, so
// each run starts with its own empty home. create_directories throws if a folder cannot be made.
std::map<std::string, std::string> XvfbServer::userEnvironment(const std::filesystem::path& folder) const {
  std::filesystem::create_directories(folder / "user");
  std::filesystem::create_directories(folder / "runtime");
  std::map<std::string, std::string> environment = windowEnvironment();
  environment["HOME"] = (folder / "user").string();
  environment["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
  return environment;
}

X11Client::X11Client(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  // The handler is process-wide and applies to every Xlib connection in the test program.
  XSetErrorHandler(ignoreXErrors);
}

X11Client::~X11Client() {
  if (display_) {
    XCloseDisplay(asDisplay(display_));
  }
}

// Searches the whole tree from the root every kPollInterval. Returns 0 once the timeout passes.
unsigned long X11Client::waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  Display* display = asDisplay(display_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const Window window = findTitled(display, DefaultRootWindow(display), title)) {
      return window;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return 0;
}

// Returns {0, 0} when the attributes cannot be read, for example after the window has gone.
std::pair<int, int> X11Client::windowSize(unsigned long window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(asDisplay(display_), window, &attributes)) {
    return {0, 0};
  }
  return {attributes.width, attributes.height};
}

std::optional<Rgb> X11Client::pixel(unsigned long window, int x, int y) {
  XImage* image = XGetImage(asDisplay(display_), window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) {
    return std::nullopt;
  }
  const Rgb rgb = toRgb(image, XGetPixel(image, 0, 0));
  XDestroyImage(image);
  return rgb;
}

// Reads the column as one image that is a pixel wide and the full window height, top to bottom.
// The result is empty for zero height or a failed read.
std::vector<Rgb> X11Client::column(unsigned long window, int x) {
  const int height = windowSize(window).second;
  std::vector<Rgb> pixels;
  XImage* image = height > 0 ? XGetImage(asDisplay(display_), window, x, 0, 1, static_cast<unsigned>(height),
                                         AllPlanes, ZPixmap)
                             : nullptr;
  if (!image) {
    return pixels;
  }
  for (int y = 0; y < height; ++y) {
    pixels.push_back(toRgb(image, XGetPixel(image, 0, y)));
  }
  XDestroyImage(image);
  return pixels;
}

void X11Client::expose(unsigned long window) {
  // A width and height of 0 reach the window's edges, and True generates Expose events, which
  // prompt the program to redraw the whole window.
  XClearArea(asDisplay(display_), window, 0, 0, 0, 0, True);
  XFlush(asDisplay(display_));
}

// Replaces the root window's entire RESOURCE_MANAGER property with a single Xft.dpi line, dropping
// any other resources. Scale 2 gives "Xft.dpi:\t192\n". XSync makes sure the change is in place
// before a program is started or prodded.
void X11Client::setDisplayScale(int scale) {
  Display* display = asDisplay(display_);
  const std::string resources = "Xft.dpi:\t" + std::to_string(96 * scale) + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XSync(display, False);
}

// The pointer moves through XTest, but the button goes as synthetic XSendEvent events straight to
// window. clickAt, by contrast, sends real XTest button input.
void X11Client::click(unsigned long window, int x, int y) {
  Display* display = asDisplay(display_);
  movePointer(window, x, y);
  // The press and the release go out a few frames apart, as a person's click does.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sendButton(display, window, x, y, ButtonPress);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  sendButton(display, window, x, y, ButtonRelease);
}

void X11Client::resize(unsigned long window, int width, int height) {
  XResizeWindow(asDisplay(display_), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(asDisplay(display_), False);
}

// Sends the WM_DELETE_WINDOW message a window manager would send; the program itself decides
// whether to close. With an empty event mask, XSendEvent delivers the message to the client that
// created the window.
void X11Client::requestClose(unsigned long window) {
  Display* display = asDisplay(display_);
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

std::optional<Image> X11Client::capture(unsigned long window) {
  const auto [width, height] = windowSize(window);
  return capture(window, 0, 0, width, height);
}

// Pixels are stored row by row, at index y * width + x. Returns nullopt for a size that is not
// positive or for a failed read.
std::optional<Image> X11Client::capture(unsigned long window, int left, int top, int width, int height) {
  XImage* image = width > 0 && height > 0 ? XGetImage(asDisplay(display_), window, left, top,
                                                      static_cast<unsigned>(width), static_cast<unsigned>(height),
                                                      AllPlanes, ZPixmap)
                                          : nullptr;
  if (!image) {
    return std::nullopt;
  }
  Image result;
  result.width = width;
  result.height = height;
  result.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      result.pixels.push_back(toRgb(image, XGetPixel(image, x, y)));
    }
  }
  XDestroyImage(image);
  return result;
}

// The XTest-based methods below depend on this extension.
bool X11Client::hasXTest() {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  return XTestQueryExtension(asDisplay(display_), &eventBase, &errorBase, &major, &minor);
}

// XTest motion is absolute on the screen, so window coordinates are translated to the root first.
// A window at (100, 50) with x 10 and y 10 gives (110, 60).
void X11Client::movePointer(unsigned long window, int x, int y) {
  Display* display = asDisplay(display_);
  int rootX = 0;
  int rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(kInputPause);
}

// Moves to the screen's bottom-right pixel, so hover effects end as long as no window covers that
// corner.
void X11Client::movePointerAway() {
  Display* display = asDisplay(display_);
  const int screen = DefaultScreen(display);
  XTestFakeMotionEvent(display, screen, DisplayWidth(display, screen) - 1, DisplayHeight(display, screen) - 1,
                       CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(kInputPause);
}

// XTest events pass through the server like real input and reach whichever window lies under the
// pointer.
void X11Client::clickAt(unsigned long window, int x, int y) {
  movePointer(window, x, y);
  setLeftButton(true);
  setLeftButton(false);
}

void X11Client::setLeftButton(bool pressed) {
  Display* display = asDisplay(display_);
  XTestFakeButtonEvent(display, Button1, pressed ? True : False, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(kInputPause);
}

// Binds a free keycode to the character's Unicode keysym, then presses and releases it. If no
// keycode is free, it returns without typing. The binding stays, so that keycode is no longer
// free, and each call uses up the next lower one.
void X11Client::typeCharacter(char32_t character) {
  Display* display = asDisplay(display_);
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display, &first, &last);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perCode);
  int free = -1;
  // Scans from the highest keycode down, for the first one whose entries are all NoSymbol.
  for (int code = last; code >= first && free < 0; --code) {
    const KeySym* syms = map + (code - first) * perCode;
    if (std::all_of(syms, syms + perCode, [](KeySym sym) { return sym == NoSymbol; })) free = code;
  }
  XFree(map);
  if (free < 0) return;
  // Unicode keysyms are the code point with 0x01000000 set.
  KeySym keysym = 0x01000000 | static_cast<KeySym>(character);
  XChangeKeyboardMapping(display, free, 1, &keysym, 1);
  // The new mapping must reach the server before the key events that rely on it.
  XSync(display, False);
  XTestFakeKeyEvent(display, static_cast<unsigned>(free), True, CurrentTime);
  XTestFakeKeyEvent(display, static_cast<unsigned>(free), False, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(kInputPause);
}

// Takes a keysym name such as "Return", looks up its keysym, then the keycode that produces it.
void X11Client::tapKey(const char* keysymName) {
  Display* display = asDisplay(display_);
  const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(keysymName));
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XFlush(display);
  std::this_thread::sleep_for(kInputPause);
}

// Types byte by byte, holding Shift around a character whenever its keycode's first level is a
// different keysym.
void X11Client::typeText(const std::string& text) {
  Display* display = asDisplay(display_);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  for (const char character : text) {
    // Printable ASCII characters are their own keysyms.
    const auto keysym = static_cast<KeySym>(static_cast<unsigned char>(character));
    const KeyCode key = XKeysymToKeycode(display, keysym);
    // For 'A', the keycode it maps to has 'a' at level 0, so Shift is held.
    const bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != keysym;
    if (shifted) {
      XTestFakeKeyEvent(display, shift, True, CurrentTime);
    }
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    if (shifted) {
      XTestFakeKeyEvent(display, shift, False, CurrentTime);
    }
    XFlush(display);
    std::this_thread::sleep_for(kInputPause);
  }
}

// When sizes differ, every pixel of both images counts as different. For example, 10x10 against
// 10x11 gives 210.
size_t differingPixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) {
    return a.pixels.size() + b.pixels.size();
  }
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    count += a.pixels[i] == b.pixels[i] ? 0 : 1;
  }
  return count;
}

// Each channel must lie within tolerance, inclusive; a tolerance of 0 demands an exact match.
bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Returns user plus system CPU seconds, or -1 when the stat file cannot be read.
double cpuSeconds(pid_t pid) {
  // The process may end at any moment; then there is no figure.
  const std::string text = test::readFileIfPresent("/proc/" + std::to_string(pid) + "/stat").value_or(std::string());
  // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) {
    return -1.0;
  }
  // Skipping ") " makes the first token read the state, which is field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) {
      // stoull throws if the field is not a number.
      user = std::stoull(field);
    } else if (index == 15) {
      system = std::stoull(field);
    }
  }
  // Converts clock ticks to seconds: 250 ticks at 100 per second gives 2.5.
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace zarn::x11test
