// Orlisk's entry point.
#include <cstdio>

int main() {
  std::puts("Orlisk: nothing to run yet; the application shell is not built.");
  return 0;
}
