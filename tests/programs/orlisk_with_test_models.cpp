// The program exactly as it ships, except that the tiny speech model comes
// from an address and with a digest of the test's choosing:
//   ORLISK_TEST_MODEL_URL     the address of the tiny model file
//   ORLISK_TEST_MODEL_SHA256  its SHA-256 as 64 hex digits
//   ORLISK_TEST_MODEL_BYTES   its size in bytes
// and, when ORLISK_TEST_LOCAL_CHECK_PAUSE_MS is set, that a local
// recognition pauses that many milliseconds at each of its checks for the
// end of the program (which ends the pause), so that the empty test model
// is still recognising when the test quits the program.
// For whole-program tests only; never installed.
#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/models/model_files.h"
#include "app/startup/run.h"
#include "app/stt/local/local_stt.h"

int main(int argc, char** argv) {
  const char* url = std::getenv("ORLISK_TEST_MODEL_URL");
  const char* sha256 = std::getenv("ORLISK_TEST_MODEL_SHA256");
  const char* bytes = std::getenv("ORLISK_TEST_MODEL_BYTES");
  if (url != nullptr && sha256 != nullptr && bytes != nullptr) {
    orlisk::ModelCatalog catalog = orlisk::model_catalog();
    auto& tiny = catalog[static_cast<std::size_t>(orlisk::SttModelSize::Tiny)];
    tiny.url = url;
    tiny.sha256 = sha256;
    tiny.bytes = std::strtoull(bytes, nullptr, 10);
    orlisk::test_set_default_model_catalog(std::move(catalog));
  }
  if (const char* pause = std::getenv("ORLISK_TEST_LOCAL_CHECK_PAUSE_MS"); pause != nullptr) {
    orlisk::test_set_local_check_pause(std::chrono::milliseconds(std::atoll(pause)));
  }
  return orlisk::run(argc, argv);
}
