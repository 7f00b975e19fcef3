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

# The program and its tests built with a sanitizer in build-<name>/
# (whisper.cpp's source comes from the checkout's .cache/ when an earlier
# build folder fetched it): ThreadSanitizer in build-tsan/, AddressSanitizer
# with LeakSanitizer on in build-asan/. README says how to run the tests
# there with the suppressions of tests/tsan.supp and tests/lsan.supp.
# $(1): the folder's suffix, $(2): the sanitizer.
define sanitized_build
	@if [ ! -f build-$(1)/CMakeCache.txt ]; then \
	  cmake -S . -B build-$(1) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLISK_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS="-fsanitize=$(2) -fno-omit-frame-pointer" \
	    -DCMAKE_C_FLAGS="-fsanitize=$(2) -fno-omit-frame-pointer" \
	    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=$(2); \
	fi
	@cmake --build build-$(1) -j $(JOBS)
endef

tsan: deps
	$(call sanitized_build,tsan,thread)

asan: deps
	$(call sanitized_build,asan,address)

clean:
	rm -rf build build-debug build-fuzz build-tsan build-asan
