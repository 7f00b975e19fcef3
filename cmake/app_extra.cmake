# Extra build steps of orlisk_app, included after the target is defined.

# ---- embedded pages: every file of ui/, brotli-compressed into the program ----
add_executable(orlisk_embed_assets ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cpp)
target_link_libraries(orlisk_embed_assets PRIVATE PkgConfig::BROTLI)
file(GLOB_RECURSE ORLISK_UI_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
set(ORLISK_EMBEDDED_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${ORLISK_EMBEDDED_ASSETS_CPP}
  COMMAND orlisk_embed_assets ${ORLISK_EMBEDDED_ASSETS_CPP} ${CMAKE_SOURCE_DIR}/ui ${ORLISK_UI_FILES}
  DEPENDS orlisk_embed_assets ${ORLISK_UI_FILES}
  COMMENT "Embedding the pages of ui/"
  VERBATIM)
target_sources(orlisk_app PRIVATE ${ORLISK_EMBEDDED_ASSETS_CPP})
