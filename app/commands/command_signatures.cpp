/*
 * Lists the commands with the arguments they take and reads a single argument by its declared
 * type. The rows hold spans over the constant arrays above them, so nothing is copied or
 * allocated. A caller walks a row's specs in order, passes each to read_argument with the same
 * ArgReader, and then looks at that reader's error.
 */
#include "app/commands/command_signatures.h"

#include "app/commands/command_args.h"

namespace orlisk {
namespace {

using enum ArgType;

constexpr ArgSpec kNone[] = {{"", kText}};  // never read: spans below take none of it
constexpr ArgSpec kPatchArg[] = {{"patch", kPatch}};
constexpr ArgSpec kSizeArg[] = {{"size", kModelSize}};
// Order decides which error is reported: with a number under id and no heard, the error names id.
constexpr ArgSpec kUpsertReplacement[] = {
    {"id", kOptionalText}, {"heard", kText}, {"replacement", kText}};
// Shared by the three delete commands, so a change here alters all of them.
constexpr ArgSpec kIdArg[] = {{"id", kText}};
constexpr ArgSpec kItemsArg[] = {{"items", kReplacements}};
constexpr ArgSpec kProfileArg[] = {{"profile", kProfile}};
constexpr ArgSpec kCloud[] = {{"url", kText}, {"model", kText}, {"token", kOptionalText}};
constexpr ArgSpec kUrlArg[] = {{"url", kText}};
constexpr ArgSpec kPausedArg[] = {{"paused", kBoolean}};
constexpr ArgSpec kSnippet[] = {{"name", kText}, {"body", kText}};
constexpr ArgSpec kBackupArg[] = {{"backup", kBackup}};
constexpr ArgSpec kActiveArg[] = {{"active", kBoolean}};

// C++ has no zero-length arrays, hence a one-element placeholder viewed with length 0.
constexpr std::span<const ArgSpec> none() { return std::span<const ArgSpec>(kNone, 0); }

// Each array converts to a span of its own length, so kCloud gives 3 arguments and none() gives 0.
constexpr CommandSignature kSignatures[] = {
    {"get_app_state", none()},
    {"get_settings", none()},
    {"save_settings", kPatchArg},
    {"model_status_for", kSizeArg},
    {"list_replacements", none()},
    {"upsert_replacement", kUpsertReplacement},
    {"delete_replacement", kIdArg},
    {"import_replacements", kItemsArg},
    {"list_profiles", none()},
    {"upsert_profile", kProfileArg},
    {"delete_profile", kIdArg},
    {"get_cloud_status", none()},
    {"set_cloud_credentials", kCloud},
    {"clear_cloud_token", none()},
    {"open_url", kUrlArg},
    {"set_paused", kPausedArg},
    {"get_onboarding_status", none()},
    {"complete_onboarding", none()},
    {"get_model_status", none()},
    {"start_model_download", none()},
    {"start_onboarding_test", none()},
    {"list_history", none()},
    {"clear_history", none()},
    {"list_snippets", none()},
    {"upsert_snippet", kSnippet},
    {"delete_snippet", kIdArg},
    {"export_backup", none()},
    {"import_backup", kBackupArg},
    {"set_hotkey_capture", kActiveArg},
};

}  // namespace

std::span<const CommandSignature> command_signatures() { return kSignatures; }

// Use a fresh reader for each command: once one holds an error, later reads through it return
// without looking at their argument.
void read_argument(ArgReader& reader, const ArgSpec& arg) {
  switch (arg.type) {
    case kText: (void)reader.text(arg.key); break;
    case kOptionalText: (void)reader.optional_text(arg.key); break;
    case kBoolean: (void)reader.boolean(arg.key); break;
    case kModelSize: (void)reader.size(arg.key); break;
    case kPatch: (void)reader.patch(arg.key); break;
    case kProfile: (void)reader.profile(arg.key); break;
    case kReplacements: (void)reader.items(arg.key); break;
    case kBackup: (void)reader.backup(arg.key); break;
  }
}

}  // namespace orlisk
