/*
 * Turns text that may quote credentials or run very long into something fit for an error message.
 * mask_secrets makes two passes: mask_token removes the exact token wherever it stands, then a
 * scan masks the value after a bearer prefix, which also covers credentials other than the given
 * token. cut_quoted_body is independent and shortens whatever it is handed.
 */
#include "core/secret_mask.h"

#include "core/unicode.h"

namespace orlisk {
namespace {

constexpr std::string_view kBearer = "bearer ";

bool is_token_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  // RFC 6750 b64token, plus the backslash a JSON echo puts before "/".
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=' ||
         c == '\\';
}

bool bearer_at(std::string_view text, std::size_t i) {
  return unicode::starts_with_ascii_nocase(text.substr(i), kBearer);
}

std::string mask_token(std::string_view text, std::string_view token) {
  // An empty token would match at every position without moving from forward, so the loop below
  // would never end; a blank one would mask ordinary spaces.
  if (unicode::trim(token).empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(token, from)) != std::string_view::npos;) {
    out.append(text.substr(from, at - from)).append(kSecretMask);
    from = at + token.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string mask_secrets(std::string_view text, std::string_view token) {
  const std::string masked = mask_token(text, token);
  std::string out;
  out.reserve(masked.size());
  for (std::size_t i = 0; i < masked.size();) {
    if (!bearer_at(masked, i)) {
      out.push_back(masked[i++]);
      continue;
    }
    out.append(masked, i, kBearer.size());
    i += kBearer.size();
    std::size_t end = i;
    while (end < masked.size() && is_token_char(masked[end])) ++end;
    // An already masked token ("***") holds no token character and stays.
    if (end > i) {
      out.append(kSecretMask);
      i = end;
    }
  }
  return out;
}

std::string cut_quoted_body(std::string_view body) {
  if (body.size() <= kQuotedBodyBytes) return std::string(body);
  std::string out(body.substr(0, unicode::floor_char_boundary(body, kQuotedBodyBytes)));
  // The suffix comes on top of the quoted bytes and counts the body as passed in.
  out += "… (" + std::to_string(body.size()) + " bytes)";
  return out;
}

}  // namespace orlisk
