# Orlisk: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
BUILD_TYPE ?= Release
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all deps configure build run test debug bench fuzz tsan asan clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@scripts/run-orlisk $(BUILD_DIR)

test: build
	@scripts/run-tests $(BUILD_DIR)

debug:
	@$(MAKE) --no-print-directory build BUILD_TYPE=Debug BUILD_DIR=build-debug

bench: build
	@scripts/run-benches $(BUILD_DIR)

# libstdc++ 12 offers std::expected only when __cpp_concepts says C++20
# concepts are complete; clang 16 implements what <expected> uses but still
# reports the older value.
FUZZ_EXPECTED_FLAGS := -D__cpp_concepts=202002L -Wno-macro-redefined

fuzz:
	@scripts/install-deps scripts/packages-fuzz.txt
	@if [ ! -f build-fuzz/CMakeCache.txt ]; then \
	  CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DORLISK_FUZZ=ON -DORLISK_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS="-fsanitize=address,fuzzer-no-link $(FUZZ_EXPECTED_FLAGS)" -DCMAKE_C_FLAGS="-fsanitize=address,fuzzer-no-link"; \
	fi
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	@echo "fuzz targets are in build-fuzz/fuzz/; run them all with scripts/run-fuzz [seconds]"

# The program and its tests built with ThreadSanitizer in build-tsan/
# (whisper.cpp's source comes from the checkout's .cache/ when an earlier
# build folder fetched it); README says
# how to run the threaded tests with the suppressions of tests/tsan.supp.
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer

tsan: deps
	@if [ ! -f build-tsan/CMakeCache.txt ]; then \
	  cmake -S . -B build-tsan $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLISK_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread; \
	fi
	@cmake --build build-tsan -j $(JOBS)

# The program and its tests built with AddressSanitizer, LeakSanitizer on,
# in build-asan/ (whisper.cpp's source comes from the checkout's .cache/ as
# for build-tsan/); README says how to run the suite with the suppressions
# of tests/lsan.supp.
ASAN_FLAGS := -fsanitize=address -fno-omit-frame-pointer

asan: deps
	@if [ ! -f build-asan/CMakeCache.txt ]; then \
	  cmake -S . -B build-asan $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLISK_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_C_FLAGS="$(ASAN_FLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address; \
	fi
	@cmake --build build-asan -j $(JOBS)

clean:
	rm -rf build build-debug build-fuzz build-tsan build-asan
