/*
 * Swaps the process's default thread attributes for ones that ask for an unmappable stack, keeps
 * the old defaults in previous_, and restores them when the object is destroyed.
 */
#include "support/ThreadStartRefusal.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace zarn::test {

namespace {
// One shifted left by 50 bytes, far beyond any address space.
constexpr std::size_t kUnmappableStack = std::size_t{1} << 50;
}

ThreadStartRefusal::ThreadStartRefusal() {
  EXPECT_EQ(pthread_getattr_default_np(&previous_), 0);
  pthread_attr_t refusing;
  pthread_attr_init(&refusing);
  EXPECT_EQ(pthread_attr_setstacksize(&refusing, kUnmappableStack), 0);
  EXPECT_EQ(pthread_setattr_default_np(&refusing), 0);
  pthread_attr_destroy(&refusing);
}

ThreadStartRefusal::~ThreadStartRefusal() {
  pthread_setattr_default_np(&previous_);
  // previous_ was initialised by pthread_getattr_default_np, so it is destroyed once it has been
  // restored.
  pthread_attr_destroy(&previous_);
}

} // namespace zarn::test
