# whisper.cpp 1.9.1 with ggml, built from source as static CPU-only libraries.
#
# The source tree is fetched into the build tree by scripts/fetch-whisper
# (pinned npm tarball, integrity checked); that script returns at once when the
# tree is already there, so reconfiguring costs nothing.
#
# Targets after this file:
#   whisper         the library; orlisk_app links it.
#   whisper-cli     whisper.cpp's own command-line recogniser (benchmark peer).
#   whisper-server  whisper.cpp's HTTP server; serves the OpenAI-compatible
#                   path with `--inference-path /v1/audio/transcriptions`.
# Both programs are EXCLUDE_FROM_ALL: build them by name
#   cmake --build build --target whisper-cli whisper-server
# (they land in build/bin/), or make a test program depend on one from its
# folder's test_props.cmake:
#   add_dependencies(${name} whisper-server)
#   target_compile_definitions(${name} PRIVATE
#     ORLISK_WHISPER_SERVER="$<TARGET_FILE:whisper-server>")

set(ORLISK_WHISPER_SOURCE_DIR ${CMAKE_BINARY_DIR}/_deps/whisper.cpp)
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-whisper ${ORLISK_WHISPER_SOURCE_DIR}
  RESULT_VARIABLE orlisk_fetch_rc)
if(NOT orlisk_fetch_rc EQUAL 0)
  message(FATAL_ERROR "scripts/fetch-whisper failed (${orlisk_fetch_rc}); whisper.cpp source is required")
endif()

# A function scope keeps these settings (BUILD_SHARED_LIBS above all) away
# from our own targets. The tree's cmake_minimum_required(3.5) leaves CMP0077
# OLD, under which option() ignores plain variables; the policy default makes
# them count.
function(orlisk_add_whisper)
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  # The fuzz build tells libstdc++ that clang's concepts are complete, which
  # only our C++23 code needs; the tree is C++17 and breaks under it.
  string(REPLACE "-D__cpp_concepts=202002L" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
  set(BUILD_SHARED_LIBS OFF)
  set(GGML_NATIVE OFF)       # portable: runs on any AVX2 machine, no AVX-512
  set(GGML_AVX ON)
  set(GGML_AVX2 ON)
  set(GGML_FMA ON)
  set(GGML_F16C ON)
  set(GGML_AVX512 OFF)
  set(GGML_OPENMP OFF)
  set(GGML_CCACHE OFF)       # ON would wrap every target of ours; ccache comes
                             # from CMAKE_<LANG>_COMPILER_LAUNCHER instead
  set(GGML_CUDA OFF)
  set(GGML_VULKAN OFF)
  set(GGML_METAL OFF)
  set(GGML_BLAS OFF)
  set(WHISPER_BUILD_TESTS OFF)
  set(WHISPER_BUILD_EXAMPLES ON)   # only what something depends on is built
  set(WHISPER_BUILD_SERVER ON)
  set(WHISPER_SDL2 OFF)
  set(WHISPER_CURL OFF)
  set(WHISPER_COMMON_FFMPEG OFF)
  if(CCACHE_PROGRAM)
    # The tree sits inside the build directory, so its absolute paths differ
    # between clones and build directories; relative to the build directory
    # they do not, and ccache can reuse objects from any earlier build.
    set(launcher env CCACHE_BASEDIR=${CMAKE_BINARY_DIR} ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
  add_subdirectory(${ORLISK_WHISPER_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_whisper EXCLUDE_FROM_ALL SYSTEM)
endfunction()
orlisk_add_whisper()
