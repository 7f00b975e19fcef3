#include "core/cloud_address.h"

#include "core/control_chars.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

// Drops every trailing "/" and the blanks between them.
std::string_view without_trailing_slashes(std::string_view s) {
  s = unicode::trim(s);
  while (!s.empty() && s.back() == '/') {
    s.remove_suffix(1);
    s = unicode::trim_end(s);
  }
  return s;
}

bool ends_with_version(std::string_view s) {
  if (s.size() < 3) return false;
  std::string_view tail = s.substr(s.size() - 3);
  return tail[0] == '/' && (tail[1] == 'v' || tail[1] == 'V') && tail[2] == '1';
}

}  // namespace

std::string api_base_of(std::string_view address) {
  std::string_view base = without_trailing_slashes(address);
  if (ends_with_version(base)) {
    base.remove_suffix(3);
    base = without_trailing_slashes(base);
  }
  return std::string(base);
}

Status check_api_base(std::string_view address) {
  // Blanks around the address and between its trailing slashes go anyway.
  std::string_view s = without_trailing_slashes(address);
  bool blank = false;
  for (std::size_t i = 0; i < s.size() && !blank;) {
    unicode::Decoded d = unicode::decode_at(s, i);
    blank = unicode::is_white_space(d.cp);
    i += d.len;
  }
  if (blank || has_control_characters(s)) return fail(std::string(kBadCloudAddress));
  return {};
}

}  // namespace orlisk
