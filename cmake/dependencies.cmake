# Every system library the project uses, found once, exposed as two
# interface targets: what core/ may use and what app/ may use.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)

pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# The TLS library under libcurl, set up before it (app/net/http_common.cpp).
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(APPINDICATOR REQUIRED IMPORTED_TARGET ayatana-appindicator3-0.1)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse-simple libpulse)
pkg_check_modules(XLIBS REQUIRED IMPORTED_TARGET x11 xi xtst)
pkg_check_modules(SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
find_library(STEMMER_LIBRARY stemmer REQUIRED)

add_library(orlisk_core_deps INTERFACE)
add_library(orlisk::core_deps ALIAS orlisk_core_deps)
# core/ is the rules: no network and no threads, so neither libcurl nor the
# thread library is offered to it.
target_link_libraries(orlisk_core_deps INTERFACE
  nlohmann_json::nlohmann_json PkgConfig::ICU PkgConfig::SODIUM)

add_library(orlisk_app_deps INTERFACE)
add_library(orlisk::app_deps ALIAS orlisk_app_deps)
target_link_libraries(orlisk_app_deps INTERFACE
  PkgConfig::CURL PkgConfig::CRYPTO PkgConfig::SQLITE PkgConfig::GTK PkgConfig::WEBKIT PkgConfig::APPINDICATOR
  PkgConfig::PULSE PkgConfig::XLIBS PkgConfig::SECRET PkgConfig::BROTLI
  ${STEMMER_LIBRARY} Threads::Threads)
