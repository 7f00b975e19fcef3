# Reads manifest/orlisk.json at configure time and generates
# orlisk_manifest_data.h with its values as constants, so identity, version
# and update settings live in one file. The file holds only what the build
# uses:
#   name, id, version       the program's name, its single-instance key and
#                           its semantic version;
#   summary                 one line on what the program is;
#   updates                 where the release information is fetched from
#                           and the base64 minisign public key it is checked
#                           against.
set(ORLISK_MANIFEST ${CMAKE_SOURCE_DIR}/manifest/orlisk.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORLISK_MANIFEST})
file(READ ${ORLISK_MANIFEST} _m)
string(JSON ORLISK_PRODUCT_NAME GET "${_m}" name)
string(JSON ORLISK_IDENTIFIER GET "${_m}" id)
string(JSON ORLISK_VERSION GET "${_m}" version)
string(JSON ORLISK_DESCRIPTION GET "${_m}" summary)
string(JSON ORLISK_UPDATER_ENDPOINT GET "${_m}" updates release_info_url)
string(JSON ORLISK_UPDATER_PUBKEY GET "${_m}" updates signing_key)
if(NOT ORLISK_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "manifest: version '${ORLISK_VERSION}' is not a semantic version")
endif()
if(NOT ORLISK_UPDATER_ENDPOINT MATCHES "^https://[^/]+/.*download/latest\\.json$")
  message(FATAL_ERROR "manifest: release_info_url '${ORLISK_UPDATER_ENDPOINT}' must be an "
                      "HTTPS address ending in /download/latest.json")
endif()
set(ORLISK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/manifest/manifest_data.h.in
               ${ORLISK_GENERATED_DIR}/orlisk_manifest_data.h @ONLY)
