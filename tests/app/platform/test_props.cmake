# x_connection_exit_test.cpp runs a small program built with ThreadSanitizer
# from only the sources of the X connection registry (tests/programs); any
# other sanitizer of the build (make asan) is turned off for it first.
add_executable(x_connection_at_exit_tsan
  ${CMAKE_CURRENT_SOURCE_DIR}/programs/x_connection_at_exit.cpp
  ${CMAKE_SOURCE_DIR}/app/platform/x11/x_connection.cpp
  ${CMAKE_SOURCE_DIR}/core/error.cpp)
target_include_directories(x_connection_at_exit_tsan PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(x_connection_at_exit_tsan PRIVATE ${ORLISK_WARNINGS} -fno-sanitize=all -fsanitize=thread -g -O1)
target_link_options(x_connection_at_exit_tsan PRIVATE -fno-sanitize=all -fsanitize=thread)
target_link_libraries(x_connection_at_exit_tsan PRIVATE PkgConfig::XLIBS)
set_target_properties(x_connection_at_exit_tsan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(${name} x_connection_at_exit_tsan)
