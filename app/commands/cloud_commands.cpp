#include "app/commands/cloud_commands.h"

#include "app/cloud/personal_token.h"
#include "app/commands/settings_commit.h"
#include "app/platform/secret.h"
#include "app/program/command_lane.h"
#include "app/state/app_state.h"
#include "app/stt/router/stt_router.h"
#include "core/cloud_address.h"
#include "core/config_patch.h"
#include "core/unicode.h"

namespace orlisk {
namespace {

// User-visible texts of this module: what a credential store that did not
// answer in time may have left undone, after its own text. Only "may": a
// store that was only slow (a stopped daemon that resumes) carries out the
// change after the call gave up, and the next status shows what it holds.
constexpr std::string_view kTokenMaybeNotStored = "ключ, возможно, не сохранён";
constexpr std::string_view kTokenMaybeNotDeleted = "ключ, возможно, не удалён";

// The page's text for a failure of the credential store: one that did not
// answer in time says so ("хранилище паролей не ответило за 5 с: ключ,
// возможно, не сохранён"); any other failure shows its outermost text.
std::string keyring_failure_text(const Error& e, std::string_view not_done) {
  if (e.kind == secret::kTimedOut) return e.message + ": " + std::string(not_done);
  return e.outermost();
}

// The status of the settings held now. The token is looked up without
// AppState held: the credential store may answer slowly.
shell::CommandResult status_reply(Program& program) {
  const AppConfig config = program.state->settings();
  bool token_set = load_personal_token(program.tokens).has_value();
  return shell::JsonText::from_text(serialize_cloud_status(cloud_status(config, token_set)));
}

}  // namespace

std::optional<std::string> stored_base_address(std::string_view url) {
  std::string base = api_base_of(url);
  if (base.empty()) return std::nullopt;
  return base;
}

shell::CommandResult get_cloud_status(Program& program) { return status_reply(program); }

shell::CommandResult set_cloud_credentials(Program& program, const std::string& url,
                                           const std::string& model,
                                           const std::optional<std::string>& token) {
  // Refused before anything is stored: the token stays as it was too.
  if (Status ok = check_api_base(url); !ok) return std::unexpected(ok.error().outermost());
  if (token && !unicode::trim(*token).empty()) {
    Status stored = store_personal_token(unicode::trim(*token), program.tokens);
    if (!stored) return std::unexpected(keyring_failure_text(stored.error(), kTokenMaybeNotStored));
  }
  std::optional<std::string> base = stored_base_address(url);
  std::string_view trimmed_model = unicode::trim(model);
  std::string cloud_model(trimmed_model.empty() ? kDefaultCloudModel : trimmed_model);
  // The change is committed on the command worker, which runs one body at a
  // time: it never overtakes a save sent before it, and two changes of the
  // endpoint reach the cloud client in the order they were saved.
  Result<Result<CommittedSettings>> saved =
      run_on_lane<Result<CommittedSettings>>(*program.command_lane, [&] {
        Result<CommittedSettings> committed = commit_settings(
            program,
            [&](AppConfig& next) -> Status {
              next.api_base_url = base;
              next.cloud_model = cloud_model;
              return {};
            },
            {.engines = false, .autostart = false});
        if (committed && program.state->router) {
          program.state->router->update_cloud_settings(base, cloud_model);
        }
        return committed;
      });
  if (!saved) return std::unexpected(saved.error().outermost());
  if (!*saved) return std::unexpected(saved->error().outermost());
  return status_reply(program);
}

shell::CommandResult clear_cloud_token(Program& program) {
  if (Status deleted = delete_personal_token(program.tokens); !deleted) {
    return std::unexpected(keyring_failure_text(deleted.error(), kTokenMaybeNotDeleted));
  }
  return status_reply(program);
}

}  // namespace orlisk
