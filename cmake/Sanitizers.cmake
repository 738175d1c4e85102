# ZARN_SANITIZE takes a sanitizer list for -fsanitize: "address,undefined" or "thread".
set(ZARN_SANITIZE "" CACHE STRING "Sanitizers to build with (address,undefined or thread)")
if(ZARN_SANITIZE)
  add_compile_options(-fsanitize=${ZARN_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARN_SANITIZE})
endif()
