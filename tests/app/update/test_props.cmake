# The updater's tests sign and install copies of a small stand-in release
# (tests/programs), a real program for this machine.
add_executable(update_test_package ${CMAKE_CURRENT_SOURCE_DIR}/programs/update_test_package.cpp)
target_compile_options(update_test_package PRIVATE ${ORLISK_WARNINGS})
set_target_properties(update_test_package PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(${name} update_test_package)
# One test starts the program itself with the probe argument.
add_dependencies(${name} orlisk)
