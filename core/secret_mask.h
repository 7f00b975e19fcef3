// Keeping the personal token out of error texts.
//
// A service that refuses a request may echo what it was sent, the
// Authorization header included, and a hostile or broken one may answer
// with megabytes. Error texts built from such answers pass through here
// before anyone logs or shows them: the token and every "Bearer <value>"
// become a mask, and a quoted answer body is cut to a few hundred bytes.
//
//   std::string safe = mask_secrets(body, token);   // "... Bearer *** ..."
//   std::string shown = cut_quoted_body(safe);      // at most ~300 bytes
//
// Thread rule: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlisk {

inline constexpr std::string_view kSecretMask = "***";
// How much of a service's answer body an error text quotes.
inline constexpr std::size_t kQuotedBodyBytes = 300;

// Replaces every occurrence of `token` (when not blank) and the value after
// every "Bearer " (any letter case; the token characters of RFC 6750) with
// kSecretMask.
std::string mask_secrets(std::string_view text, std::string_view token);

// The text cut to at most kQuotedBodyBytes at a character boundary; a cut
// text ends in "… (<n> bytes)" naming the whole size.
std::string cut_quoted_body(std::string_view body);

}  // namespace orlisk
