#include "core/cloud_address.h"

#include <algorithm>
#include <optional>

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
  return unicode::equals_ascii_nocase(s.substr(s.size() - 3), "/v1");
}

bool has_blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unicode::Decoded d = unicode::decode_at(s, i);
    if (unicode::is_white_space(d.cp)) return true;
    i += d.len;
  }
  return false;
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The part of s before its path, query or fragment.
std::string_view authority_of(std::string_view s) {
  return s.substr(0, std::min(s.size(), s.find_first_of("/?#")));
}

// The host of an authority: without the user part ("user:pass@") and the
// port; an IPv6 address keeps its brackets off. Empty when there is none.
std::string_view host_of(std::string_view authority) {
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
  }
  return authority.substr(0, std::min(authority.size(), authority.find(':')));
}

// How the network library reads an address with a written scheme: the
// scheme and what follows the scheme's slashes. An address without one
// gives nothing.
struct Reading {
  std::string_view scheme;
  std::string_view rest;
};

std::optional<Reading> read_address(std::string_view base) {
  // A written scheme: a letter, then letters, digits, "+", "-" or ".", then
  // ":". libcurl takes it as a scheme when a "/" follows (else
  // "localhost:8080" would be one) and skips one to three slashes. The
  // clients append "/v1/...", so a base that ends at the colon ("https://"
  // once its slashes went) is a scheme too, followed by no host.
  std::size_t i = 0;
  if (!base.empty() && is_ascii_alpha(base[0])) {
    i = 1;
    while (i < base.size() && (is_ascii_alpha(base[i]) || is_ascii_digit(base[i]) ||
                               base[i] == '+' || base[i] == '-' || base[i] == '.')) {
      ++i;
    }
  }
  if (i == 0 || i >= base.size() || base[i] != ':') return std::nullopt;
  std::string_view after = base.substr(i + 1);
  if (after.empty() || after.starts_with('/')) {
    std::size_t slashes = 0;
    while (slashes < 3 && slashes < after.size() && after[slashes] == '/') ++slashes;
    return Reading{base.substr(0, i), after.substr(slashes)};
  }
  // "name:" followed by a port is a host name; anything else after the
  // colon makes the name a scheme written without its slashes, and the
  // address names no host.
  std::string_view port = authority_of(after);
  bool is_port = true;
  for (char c : port) is_port = is_port && is_ascii_digit(c);
  if (is_port) return std::nullopt;
  return Reading{base.substr(0, i), std::string_view()};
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
  if (has_blank(s) || has_control_characters(s)) return fail(std::string(kBadCloudAddress));
  const std::string base = api_base_of(address);
  if (base.empty()) return {};
  std::optional<Reading> read = read_address(base);
  if (!read) return fail(std::string(kCloudAddressNoScheme));
  if (!unicode::equals_ascii_nocase(read->scheme, "http") &&
      !unicode::equals_ascii_nocase(read->scheme, "https")) {
    return fail(std::string(kCloudAddressScheme));
  }
  if (host_of(authority_of(read->rest)).empty()) return fail(std::string(kCloudAddressNoHost));
  return {};
}

}  // namespace orlisk
