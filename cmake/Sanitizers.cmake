# ZARN_SANITIZE takes a sanitizer list for -fsanitize: "address,undefined" or "thread".
set(ZARN_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")
if(ZARN_SANITIZE)
  add_compile_options(-fsanitize=${ZARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARN_SANITIZE})
  # Unoptimised code runs three to four times slower under AddressSanitizer than the normal build, and the tests
  # that must run one at a time (the editor lock) add up. -O1 keeps the checks: the undefined-behaviour checks go in
  # before any optimisation and every memory access left is checked; no sibling calls are folded away, so the
  # reports' stacks stay whole. The Debug build keeps its assertions.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-O1 -fno-optimize-sibling-calls)
  endif()
endif()
