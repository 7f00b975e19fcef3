// The backup reader on arbitrary bytes: parsing and reading must never
// crash, and a document that reads must write back to text that reads as
// the same document.
#include "app/db/backup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = orlisk::json::parse(text);
  if (!doc) return 0;
  auto backup = orlisk::backup_from_json(*doc);
  if (!backup) return 0;
  auto again = orlisk::json::parse(orlisk::backup_to_json(*backup));
  if (!again) std::abort();
  auto reread = orlisk::backup_from_json(*again);
  if (!reread || !(*reread == *backup)) std::abort();
  return 0;
}
