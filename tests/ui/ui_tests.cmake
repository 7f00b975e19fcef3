# The page tests, run by Node's own test runner (no npm packages):
#   tests/ui/unit/*.test.mjs   pure page modules and checks over ui/ itself
#   tests/ui/pages/*.test.mjs  pages in WebKitGTK through WebKitWebDriver,
#                              each file on a private Xvfb display (see
#                              tests/ui/harness/browser.mjs)
# Each file is one ctest test: ui_unit_<name> or ui_page_<name>.
#
# The stand-in bridge answers the program's own commands: the build writes
# them from the command table into generated/page-commands.json, which the
# tests find through ORLISK_PAGE_COMMANDS (tests/ui/harness/commands.mjs).
find_program(ORLISK_NODE node REQUIRED)
set(ORLISK_PAGE_COMMANDS ${CMAKE_BINARY_DIR}/generated/page-commands.json)
add_executable(orlisk_page_commands ${CMAKE_CURRENT_SOURCE_DIR}/ui/page_commands.cpp)
target_compile_options(orlisk_page_commands PRIVATE ${ORLISK_WARNINGS})
target_link_libraries(orlisk_page_commands PRIVATE orlisk_app)
add_custom_command(
  OUTPUT ${ORLISK_PAGE_COMMANDS}
  COMMAND orlisk_page_commands ${ORLISK_PAGE_COMMANDS}
  DEPENDS orlisk_page_commands
  COMMENT "Writing the page tests' command list from the command table"
  VERBATIM)
add_custom_target(orlisk_page_commands_list ALL DEPENDS ${ORLISK_PAGE_COMMANDS})
file(GLOB ORLISK_UI_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/unit/*.test.mjs)
file(GLOB ORLISK_UI_PAGE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/pages/*.test.mjs)
foreach(kind IN ITEMS unit page)
  if(kind STREQUAL "unit")
    set(files ${ORLISK_UI_UNIT_TESTS})
  else()
    set(files ${ORLISK_UI_PAGE_TESTS})
  endif()
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    string(REPLACE ".test.mjs" "" name ${name})
    string(REPLACE "-" "_" name ${name})
    add_test(NAME ui_${kind}_${name}
             COMMAND ${ORLISK_NODE} --test --test-reporter=spec ${file}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(ui_${kind}_${name} PROPERTIES LABELS "ui/${kind}" TIMEOUT 300
                         ENVIRONMENT ORLISK_PAGE_COMMANDS=${ORLISK_PAGE_COMMANDS})
    if(kind STREQUAL "page")
      # A browser of its own: Xvfb, the driver and MiniBrowser. Each file
      # takes half a minute or so: they start first (see COST in
      # tests/CMakeLists.txt).
      set_tests_properties(ui_${kind}_${name} PROPERTIES PROCESSORS 2 COST 30)
    endif()
  endforeach()
endforeach()
