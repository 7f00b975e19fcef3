# Reads manifest/orlisk.json at configure time and generates
# orlisk_manifest_data.h with its values as constants, so identity, version
# and updater settings live in one file.
set(ORLISK_MANIFEST ${CMAKE_SOURCE_DIR}/manifest/orlisk.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORLISK_MANIFEST})
file(READ ${ORLISK_MANIFEST} _m)
string(JSON ORLISK_PRODUCT_NAME GET "${_m}" productName)
string(JSON ORLISK_VERSION GET "${_m}" version)
string(JSON ORLISK_IDENTIFIER GET "${_m}" identifier)
string(JSON ORLISK_DEV_URL GET "${_m}" build devUrl)
string(JSON ORLISK_PACKAGE_NAME GET "${_m}" package name)
string(JSON ORLISK_AUTHOR GET "${_m}" package author)
string(JSON ORLISK_DESCRIPTION GET "${_m}" package description)
string(JSON ORLISK_UPDATER_ENDPOINT GET "${_m}" plugins updater endpoints 0)
string(JSON ORLISK_UPDATER_PUBKEY GET "${_m}" plugins updater pubkey)
if(NOT ORLISK_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "manifest: version '${ORLISK_VERSION}' is not a semantic version")
endif()
set(ORLISK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/manifest/manifest_data.h.in
               ${ORLISK_GENERATED_DIR}/orlisk_manifest_data.h @ONLY)
