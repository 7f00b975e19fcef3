// The cloud credential commands. Each replies CloudStatus {url, model,
// token_set, quality_mode}: the stored address (null when none), the model,
// whether a personal token is found now (STT_PROXY_TOKEN when set and not
// blank, else the credential store) and the quality switch. The token
// itself never leaves the native side.
//
//   get_cloud_status -> CloudStatus; never fails.
//   set_cloud_credentials (url, model, token?) -> CloudStatus, or an
//     address refused by check_api_base (a blank or control character
//     inside, no "https://" or "http://" written, another scheme, no host;
//     nothing is stored, the token neither), the keyring's error
//     ("failed to store STT token in keyring"; "хранилище паролей не
//     ответило за 5 с: ключ, возможно, не сохранён" when it did not answer
//     in time: it may still store the token, and the next status says)
//     or the save error. A given, non-blank token is stored
//     (trimmed) first; a missing, null or blank one leaves the stored token
//     alone. The address is stored as api_base_of() gives it: trimmed,
//     without trailing "/" and without a trailing "/v1" (the clients add
//     it); what is left empty (a blank text, or only slashes) is stored as
//     no address. A blank model becomes "whisper-1". The new address and
//     model reach the settings, the file and the cloud client only
//     together, once config.json was written; the next recognition and the
//     next rewrite both go to the new address.
//   clear_cloud_token -> CloudStatus; removes the stored token (a missing
//     one is fine); fails when the credential entry cannot be named, and
//     with "хранилище паролей не ответило за 5 с: ключ, возможно, не
//     удалён" when the store did not answer in time (the token may still be
//     there, or be removed later).
//
// Every look into the credential store ends at its time limit
// (app/platform/secret.h), and none holds AppState's lock. A lookup that
// ends there counts as no token.
//
// Thread rule: the credential worker (command_table.h), since the
// credential store is reached over D-Bus and may take its time; the
// settings change of set_cloud_credentials is handed to the command worker
// and waited for.
#pragma once

#include <optional>
#include <string>

#include "app/program/program.h"
#include "app/shell/app.h"

namespace orlisk {

inline constexpr std::string_view kDefaultCloudModel = "whisper-1";

shell::CommandResult get_cloud_status(Program& program);
shell::CommandResult set_cloud_credentials(Program& program, const std::string& url,
                                           const std::string& model,
                                           const std::optional<std::string>& token);
shell::CommandResult clear_cloud_token(Program& program);

// The address as stored: api_base_of(url); nothing when no text is left.
std::optional<std::string> stored_base_address(std::string_view url);

}  // namespace orlisk
