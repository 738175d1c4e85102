#include "ui/host/X11ErrorReporting.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <set>
#include <tuple>

namespace zarn {
namespace {

/// The error, the request and the extension's request that caused it.
using X11ErrorKind = std::tuple<int, int, int>;

/// Only the window's thread talks to the X server, so only it runs the handler.
std::set<X11ErrorKind> reportedX11Errors;

int reportX11Error(Display* display, XErrorEvent* event) {
  const X11ErrorKind kind{event->error_code, event->request_code, event->minor_code};
  if (!reportedX11Errors.insert(kind).second) {
    return 0;
  }
  // An error handler must not send requests; looking up the error's text does not.
  char text[160] = {};
  XGetErrorText(display, event->error_code, text, sizeof(text));
  std::fprintf(stderr, "[Launcher] X error %s in request %d.%d; the window goes on.\n", text, event->request_code,
               event->minor_code);
  return 0;
}

} // namespace

void reportX11ErrorsAndGoOn() { XSetErrorHandler(reportX11Error); }

} // namespace zarn
