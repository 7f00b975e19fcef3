#include "core/control_chars.h"

#include "core/unicode.h"

namespace orlisk {

std::string strip_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unicode::Decoded d = unicode::decode_at(text, i);
    const char32_t cp = d.cp;
    const bool control = (cp < 0x20 && cp != U'\n' && cp != U'\t') || (cp >= 0x7F && cp <= 0x9F);
    // An invalid byte decodes as U+FFFD and is copied, not judged.
    if (!control) out.append(text.substr(i, d.len));
    i += d.len;
  }
  return out;
}

}  // namespace orlisk
