# Every dependency comes from Debian's packages (see scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
# cpp-httplib is a compiled library whose class layouts depend on the defines its .pc file carries.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(GLFW REQUIRED IMPORTED_TARGET glfw3)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

add_library(zarn_rapidjson INTERFACE)
target_include_directories(zarn_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
# Finding a system font for characters the UI font lacks.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Right-to-left text drawn in visual order, Arabic letters joined.
pkg_check_modules(FRIBIDI REQUIRED IMPORTED_TARGET fribidi)
