# The whole program on the test desktop, holding the keyboard focus and the
# virtual microphone: it runs alone. It starts the program built so that a
# paste holds Control as long as the test asks (tests/programs).
set(ORLISK_TEST_PROPERTIES RUN_SERIAL TRUE)
add_executable(orlisk_with_slow_paste ${CMAKE_CURRENT_SOURCE_DIR}/programs/orlisk_with_slow_paste.cpp)
target_compile_options(orlisk_with_slow_paste PRIVATE ${ORLISK_WARNINGS})
target_link_libraries(orlisk_with_slow_paste PRIVATE orlisk_app)
add_dependencies(${name} orlisk_with_slow_paste)
set_target_properties(orlisk_with_slow_paste PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
