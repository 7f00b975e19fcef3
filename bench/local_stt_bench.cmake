# The peer of the comparison, and the test WAV reader.
add_dependencies(${name} whisper-cli)
target_compile_definitions(${name} PRIVATE ORLISK_WHISPER_CLI="$<TARGET_FILE:whisper-cli>")
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/wav_file.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
