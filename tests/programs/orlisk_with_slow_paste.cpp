// The program exactly as it ships, except that each paste holds Control
// alone for ORLISK_TEST_CONTROL_HOLD_MS milliseconds before it presses V (a
// quit ends the hold at once), so a test can quit or kill the program while
// a paste is between its key presses. For whole-program tests only; never
// installed.
#include <chrono>
#include <cstdlib>

#include "app/platform/x11/x11_key_sender.h"
#include "app/startup/run.h"

int main(int argc, char** argv) {
  if (const char* hold = std::getenv("ORLISK_TEST_CONTROL_HOLD_MS"); hold != nullptr) {
    orlisk::test_set_control_hold(std::chrono::milliseconds(std::atoll(hold)));
  }
  return orlisk::run(argc, argv);
}
