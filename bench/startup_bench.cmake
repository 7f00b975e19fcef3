# The bare web view measured beside the program.
add_executable(bare_web_view ${CMAKE_SOURCE_DIR}/bench/programs/bare_web_view.cpp)
target_link_libraries(bare_web_view PRIVATE orlisk_app)
add_dependencies(${name} bare_web_view orlisk)
target_compile_definitions(${name} PRIVATE ORLISK_BARE_WEB_VIEW="$<TARGET_FILE:bare_web_view>")
