# Every dependency comes from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(Boost 1.74 CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(GTest CONFIG REQUIRED)
include(GoogleTest)

pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# Info.plist of an update bundle.
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
# Image check of uploaded photos; the decoder lives in libstb, never define its implementation.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)

find_path(MUSTACHE_INCLUDE_DIR kainjow/mustache.hpp REQUIRED)
add_library(kainjow_mustache INTERFACE)
target_include_directories(kainjow_mustache SYSTEM INTERFACE ${MUSTACHE_INCLUDE_DIR})
add_library(kainjow::mustache ALIAS kainjow_mustache)

# The native window is optional: without WebKitGTK the program runs in the browser.
pkg_check_modules(WEBKIT QUIET IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)

# Export archives; Debian's CMake config for libzip is broken, its pkg-config file is not.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# PDF documents; libharu ships neither a CMake config nor a pkg-config file.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
add_library(hpdf_hpdf INTERFACE)
target_include_directories(hpdf_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(hpdf_hpdf INTERFACE ${HPDF_LIBRARY})
add_library(hpdf::hpdf ALIAS hpdf_hpdf)
# The PostgreSQL client library for the development mode's server database.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
