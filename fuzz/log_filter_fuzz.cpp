// The log filter directive (the logging variable's value) and the line
// format over arbitrary bytes. Checks that a filter that parses answers for
// any target, that an unparsable value means "info", and that a line built
// from arbitrary message and values is one line without control
// characters but its final line feed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/log/log_filter.h"
#include "app/log/log_format.h"

namespace {

using namespace orlisk::log;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string value(text);
  auto parsed = Filter::parse(text);
  Filter from_env = Filter::from_env_value(value.c_str());
  const std::string_view targets[] = {"orlisk_lib", "orlisk_lib::stt::router", "gtk", "",
                                      text.substr(0, text.find(',')), text};
  for (std::string_view target : targets) {
    for (int l = 0; l <= 4; ++l) {
      const auto level = static_cast<Level>(l);
      const bool allowed = from_env.allows(level, target);
      if (!parsed && value.find('\0') == std::string::npos) {
        check(allowed == Filter().allows(level, target));
      }
    }
  }

  const std::string line =
      format_line(SysMicros{}, Level::Warn, "orlisk_lib", text,
                  {Field{"error", escape_controls(text)}, Field{"text", quote_text(text)}}, false);
  check(!line.empty() && line.back() == '\n');
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    check(c >= 0x20 && c != 0x7F);
  }
  return 0;
}
