// The user's personal token for the cloud services, and the credentials of
// one request (base address + token).
//
// The token comes from the environment variable STT_PROXY_TOKEN first, then
// from the desktop's credential store (service "com.orlisk.app", user
// "stt_proxy_token"). It is never cached, never logged, never put into an
// error text and never written to a file by this program. It is trimmed of
// white space; one that still holds a control character (a pasted line
// break) is refused, since it would otherwise be sent as a broken header.
//
// TokenSource names where to look; the defaults are the program's own, and
// tests pass another entry (or another store) so that they never touch the
// user's. Every look into the credential store ends at keyring_limit
// (app/platform/secret.h).
// Thread rule: no state of its own; any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "app/platform/secret.h"
#include "core/error.h"

namespace orlisk {

struct TokenSource {
  std::string env_var = "STT_PROXY_TOKEN";
  std::string service = "com.orlisk.app";
  std::string user = "stt_proxy_token";
  std::chrono::milliseconds keyring_limit = secret::kTimeLimit;  // for each look
};

// What one request needs: the base address (api_base_of: no trailing "/"
// or "/v1") and the token.
struct Credentials {
  std::string base;
  std::string token;
};

// The token, trimmed, or nothing. A store that cannot be reached counts as
// no token; the first such failure of the process is logged as a warning,
// later ones are not.
std::optional<std::string> load_personal_token(const TokenSource& source = {});
// Stores the trimmed token. Fails with "failed to store STT token in
// keyring" (cause: the store's reason, of kind secret::kTimedOut when it did
// not answer in time: the store may still save it), or when the token is
// empty or holds a control character.
Status store_personal_token(std::string_view token, const TokenSource& source = {});
// Deletes the stored token; a missing one and a failed deletion are no
// error. Fails when the entry cannot be named, and with the store's
// secret::kTimedOut error when it did not answer in time (the token may
// still be there).
Status delete_personal_token(const TokenSource& source = {});

// The base address as the clients use it: api_base_of(), so an address
// stored with a trailing "/v1" is read without it.
std::string normalized_base(const std::optional<std::string>& base);
// Whether a request could be made: the normalized base is not empty and a
// token is found.
bool has_personal_credentials(const std::optional<std::string>& base,
                              const TokenSource& source = {});
// The credentials of a request. Fails with "override base" (no usable
// base), "personal token missing", or "personal token contains a control
// character".
Result<Credentials> request_credentials(const std::optional<std::string>& base,
                                        const TokenSource& source = {});

}  // namespace orlisk
