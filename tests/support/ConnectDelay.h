#pragma once

#include <chrono>

// A connect() that waits before it starts, for the program that compiles ConnectDelay.cpp in: it takes the place
// of the C library's for every caller, the HTTP library included. Not part of the support library, so that no
// other program gets it by accident.
namespace zarn::test {

/// Every connect() from now on waits `delay` first (0: none).
void delayConnects(std::chrono::milliseconds delay);

/// How many connect() calls have begun their wait so far.
int delayedConnects();

} // namespace zarn::test
