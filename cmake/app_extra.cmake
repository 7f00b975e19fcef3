# Extra build steps of orlisk_app, included after the target is defined.

# ---- embedded pages: every file of ui/, brotli-compressed into the program ----
add_executable(orlisk_embed_assets ${CMAKE_SOURCE_DIR}/cmake/embed_assets.cpp)
target_link_libraries(orlisk_embed_assets PRIVATE PkgConfig::BROTLI)
file(GLOB_RECURSE ORLISK_UI_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
# The pages' font travels with the program (Debian's fonts-inter), so they
# look the same with no network: one face per weight the theme uses.
set(ORLISK_INTER_DIR /usr/share/fonts/opentype/inter)
set(ORLISK_FONT_ARGS "")
set(ORLISK_FONT_FILES "")
foreach(face IN ITEMS 400:Regular 500:Medium 600:SemiBold 700:Bold)
  string(REPLACE ":" ";" parts ${face})
  list(GET parts 0 weight)
  list(GET parts 1 style)
  set(font_file ${ORLISK_INTER_DIR}/Inter-${style}.otf)
  if(NOT EXISTS ${font_file})
    message(FATAL_ERROR "${font_file} is missing: install fonts-inter (scripts/install-deps)")
  endif()
  list(APPEND ORLISK_FONT_ARGS --as /assets/fonts/inter-${weight}.otf ${font_file})
  list(APPEND ORLISK_FONT_FILES ${font_file})
endforeach()
set(ORLISK_EMBEDDED_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${ORLISK_EMBEDDED_ASSETS_CPP}
  COMMAND orlisk_embed_assets ${ORLISK_EMBEDDED_ASSETS_CPP} ${CMAKE_SOURCE_DIR}/ui ${ORLISK_UI_FILES}
          ${ORLISK_FONT_ARGS}
  DEPENDS orlisk_embed_assets ${ORLISK_UI_FILES} ${ORLISK_FONT_FILES}
  COMMENT "Embedding the pages of ui/"
  VERBATIM)
target_sources(orlisk_app PRIVATE ${ORLISK_EMBEDDED_ASSETS_CPP})
