#pragma once

namespace zarn {

/// Makes an X protocol error a line on standard error, once for each kind of error, instead of the end of the
/// process, which is what Xlib's default handler makes of it. GLFW 3.3 puts the default back after each of its own
/// short-lived handlers, so the host calls this again before every frame; it costs next to nothing.
void reportX11ErrorsAndGoOn();

} // namespace zarn
