/*
 * Decodes text one code point at a time and puts each through the same predicate, so stripping and
 * checking agree on what counts as a control character.
 */
#include "core/control_chars.h"

#include "core/unicode.h"

namespace orlisk {

namespace {

bool is_removed_control(char32_t cp) {
  // Carriage return is removed too, so "a\r\nb" becomes "a\nb".
  return (cp < 0x20 && cp != U'\n' && cp != U'\t') || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string strip_control_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unicode::Decoded d = unicode::decode_at(text, i);
    // An invalid byte decodes as U+FFFD and is copied, not judged.
    if (!is_removed_control(d.cp)) out.append(text.substr(i, d.len));
    i += d.len;
  }
  return out;
}

bool has_control_characters(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unicode::Decoded d = unicode::decode_at(text, i);
    if (is_removed_control(d.cp)) return true;
    i += d.len;
  }
  return false;
}

}  // namespace orlisk
