# The page tests, run by Node's own test runner (no npm packages):
#   tests/ui/unit/*.test.mjs   pure page modules and checks over ui/ itself
#   tests/ui/pages/*.test.mjs  pages in WebKitGTK through WebKitWebDriver,
#                              each file on a private Xvfb display (see
#                              tests/ui/harness/browser.mjs)
# Each file is one ctest test: ui_unit_<name> or ui_page_<name>.
find_program(ORLISK_NODE node REQUIRED)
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
    set_tests_properties(ui_${kind}_${name} PROPERTIES LABELS "ui/${kind}" TIMEOUT 300)
    if(kind STREQUAL "page")
      # A browser of its own: Xvfb, the driver and MiniBrowser.
      set_tests_properties(ui_${kind}_${name} PROPERTIES PROCESSORS 2)
    endif()
  endforeach()
endforeach()
