// A stand-in release of the program for the updater's tests. It answers the
// update probe with the version written into it and, started with a file
// name, writes "ran <version>" into that file. The tests write the version
// into the bytes after the marker before they sign a copy.
#include <cstdio>
#include <cstring>

// Not const and not static: the compiler must read whatever bytes the test
// wrote into the file.
char orlisk_test_version[48] = "ORLISK-TEST-VERSION:0.0.0";

int main(int argc, char** argv) {
  const char* version = orlisk_test_version + std::strlen("ORLISK-TEST-VERSION:");
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "--update-probe") == 0) {
    std::printf("%s\n", version);
    return 0;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "ran %s\n", version);
  return std::fclose(out) == 0 ? 0 : 1;
}
