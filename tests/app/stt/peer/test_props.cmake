# The peer test runs whisper.cpp's own server as the transcription service.
add_dependencies(${name} whisper-server)
target_compile_definitions(${name} PRIVATE
  ORLISK_WHISPER_SERVER="$<TARGET_FILE:whisper-server>")
