# The whole program on the test desktop, holding the keyboard focus and the
# virtual microphone: it runs alone. It starts the program built with the
# tiny model served from 127.0.0.1 (tests/programs).
set(ORLISK_TEST_PROPERTIES RUN_SERIAL TRUE)
add_executable(orlisk_with_test_models ${CMAKE_CURRENT_SOURCE_DIR}/programs/orlisk_with_test_models.cpp)
target_compile_options(orlisk_with_test_models PRIVATE ${ORLISK_WARNINGS})
target_link_libraries(orlisk_with_test_models PRIVATE orlisk_app)
add_dependencies(${name} orlisk_with_test_models)
set_target_properties(orlisk_with_test_models PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
