/*
 * Turns store commands into Db calls and their results into replies. Handlers that check their
 * input do so before the first write, so a refused command leaves the store as it was. A refusal
 * and a store failure both leave as an unexpected string; success is JSON text, or null where
 * there is nothing to show. The dictionary handlers share a last step, reload_replacement_pairs,
 * which runs only after the store has accepted the change.
 */
#include "app/commands/store_commands.h"

#include <malloc.h>

#include "app/commands/store_checks.h"
#include "app/db/db.h"
#include "app/db/record_json.h"
#include "app/dictation/dictation_service.h"
#include "app/postprocess/replacement_dictionary.h"
#include "app/state/app_state.h"
#include "core/unicode.h"
#include "core/uuid.h"

namespace orlisk {
namespace {

// Equals the 200 live entries that Db::insert_history prunes to. If the prune limit grew alone,
// the older entries would be kept but not listed.
constexpr std::int64_t kHistoryListLimit = 200;

constexpr std::string_view kBlankReplacement = "«слышится» и «писать» не должны быть пустыми";
constexpr std::string_view kBlankSnippetName = "Имя сниппета не должно быть пустым";
constexpr std::string_view kBlankAppMatch = "Идентификатор приложения не должен быть пустым";
constexpr std::string_view kAppMatchPath =
    "Идентификатор приложения не должен содержать пути или слэши";
constexpr std::string_view kBuiltinNotEditable = "Встроенный профиль нельзя изменить";
constexpr std::string_view kBuiltinNotDeletable = "Встроенный профиль нельзя удалить";

// Copies the text, because callers may pass a view of a local message that is gone once the
// handler returns.
std::unexpected<std::string> refuse(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::unexpected<std::string> store_failure(const Error& e) {
  return std::unexpected(e.outermost());
}

// The store is fixed at start-up and takes its own lock for each
// operation: no body here holds AppState across one.
Db& store_of(Program& program) { return *program.state->db; }

shell::CommandResult json_reply(std::string text) {
  return shell::JsonText::from_text(std::move(text));
}

// For operations that return only a Status: success becomes a null reply.
shell::CommandResult done(const Status& s) {
  if (!s) return store_failure(s.error());
  return nullptr;
}

}  // namespace

void reload_replacement_pairs(Program& program) {
  AppState& state = *program.state;
  if (!state.has_dictation()) return;
  Result<std::vector<Replacement>> live = state.db->list_replacements();
  // A failed read must not empty the engine's dictionary: it keeps its pairs.
  if (!live) return;
  std::vector<ReplacementPair> pairs;
  pairs.reserve(live->size());
  // The strings are moved, not copied, so a large dictionary is not held twice. The pairs keep the
  // listing's order, by heard.
  for (Replacement& r : *live) pairs.push_back({std::move(r.heard), std::move(r.replacement)});
  // Destroys the emptied records with their remaining fields before the build starts.
  live->clear();
  // Stemming a large dictionary takes a while: done before AppState is taken.
  // The command worker runs one body at a time, so reloads reach the engine
  // in the order of the changes they follow.
  (void)state.update_replacements(ReplacementDictionary::build(pairs));
}

// The 0 asks glibc to leave no spare room at the top of the heap. Whether anything was released
// does not matter to the caller.
void give_memory_back() { malloc_trim(0); }

// ---- history ----

shell::CommandResult list_history(Program& program) {
  auto entries = store_of(program).list_history(kHistoryListLimit);
  if (!entries) return store_failure(entries.error());
  return json_reply(history_to_json(*entries));
}

shell::CommandResult clear_history(Program& program) { return done(store_of(program).clear_history()); }

// ---- snippets ----

shell::CommandResult list_snippets(Program& program) {
  auto snippets = store_of(program).list_snippets();
  if (!snippets) return store_failure(snippets.error());
  return json_reply(snippets_to_json(*snippets));
}

shell::CommandResult upsert_snippet(Program& program, const std::string& name,
                                    const std::string& body) {
  // A blank name could never be spoken as the snippet's trigger.
  if (unicode::is_blank(name)) return refuse(kBlankSnippetName);
  if (auto refused = snippet_refusal(name, body)) return refuse(*refused);
  // The store matches by name, so saving under an existing name replaces that snippet's body
  // instead of adding a second one. The name goes in untrimmed; the blank test only looks at it.
  auto stored = store_of(program).upsert_snippet(name, body);
  if (!stored) return store_failure(stored.error());
  return json_reply(snippet_to_json(*stored));
}

shell::CommandResult delete_snippet(Program& program, const std::string& id) {
  // An unknown id is no error to the store, so deleting the same snippet twice answers success
  // both times.
  return done(store_of(program).delete_snippet(id));
}

// ---- replacement dictionary ----

shell::CommandResult list_replacements(Program& program) {
  auto entries = store_of(program).list_replacements();
  if (!entries) return store_failure(entries.error());
  return json_reply(replacements_to_json(*entries));
}

shell::CommandResult upsert_replacement(Program& program, const std::optional<std::string>& id,
                                        const std::string& heard, const std::string& replacement) {
  // Both views point into the arguments, and the checks and the store see only the trimmed text: "
  // кот " is checked and stored as "кот".
  std::string_view h = unicode::trim(heard);
  std::string_view r = unicode::trim(replacement);
  if (h.empty() || r.empty()) return refuse(kBlankReplacement);
  if (auto refused = replacement_refusal(h, r)) return refuse(*refused);
  // A missing id gets a new one, while an empty string is used as the id itself. The false is
  // is_demo.
  auto stored = store_of(program).upsert_replacement(id, h, r, false);
  if (!stored) return store_failure(stored.error());
  // The entry is already stored here, so a failed reload does not change the reply.
  reload_replacement_pairs(program);
  return json_reply(replacement_to_json(*stored));
}

shell::CommandResult delete_replacement(Program& program, const std::string& id) {
  if (Status s = store_of(program).delete_replacement(id); !s) return store_failure(s.error());
  reload_replacement_pairs(program);
  return nullptr;
}

shell::CommandResult import_replacements(Program& program, const std::vector<Replacement>& items) {
  if (auto refused = dictionary_import_refusal(items)) return refuse(*refused);
  if (Status s = store_of(program).import_replacements(items); !s) {
    return store_failure(s.error());
  }
  // One reload serves the whole batch. A failed import returns above without one, since its
  // transaction left the dictionary unchanged.
  reload_replacement_pairs(program);
  return nullptr;
}

// ---- profiles ----

shell::CommandResult list_profiles(Program& program) {
  auto profiles = store_of(program).list_profiles();
  if (!profiles) return store_failure(profiles.error());
  return json_reply(profiles_to_json(*profiles));
}

// The profile is taken by value because it is normalised in place, then both stored and sent back
// as the reply.
shell::CommandResult upsert_profile(Program& program, AppProfile profile) {
  std::string_view match = unicode::trim(profile.app_match);
  if (match.empty()) return refuse(kBlankAppMatch);
  if (match.find_first_of("/\\") != std::string_view::npos) return refuse(kAppMatchPath);
  // match is a view into the string being replaced, so it must not be read after this line. "
  // Telegram.EXE " becomes "telegram.exe" here.
  profile.app_match = unicode::to_lower(match);
  if (auto refused = profile_refusal(profile)) return refuse(*refused);
  Db& db = store_of(program);
  if (!unicode::is_blank(profile.id)) {
    auto existing = db.get_profile(profile.id);
    if (!existing) return store_failure(existing.error());
    // The outer result tells whether the read worked, the inner optional whether a live profile
    // has this id. An id with no live profile passes, so a caller may choose the id of a new one.
    if (*existing && (*existing)->is_builtin) return refuse(kBuiltinNotEditable);
  } else {
    profile.id = new_uuid_v7();
  }
  // Overrides whatever the caller sent. Db::import_backup skips profiles marked built-in, so a
  // user's profile with the mark would not survive a backup.
  profile.is_builtin = false;
  if (Status s = db.upsert_profile(profile); !s) return store_failure(s.error());
  return json_reply(profile_to_json(profile));
}

shell::CommandResult delete_profile(Program& program, const std::string& id) {
  Db& db = store_of(program);
  auto existing = db.get_profile(id);
  if (!existing) return store_failure(existing.error());
  // Db::delete_profile treats a built-in id as no error and leaves the row, so without this test
  // the caller would be told of a deletion that did not happen.
  if (*existing && (*existing)->is_builtin) return refuse(kBuiltinNotDeletable);
  return done(db.delete_profile(id));
}

// ---- backup ----

shell::CommandResult export_backup(Program& program) {
  // Copied out before the export starts, so nothing of AppState is held while the store reads its
  // lists.
  const std::string device_id = program.state->settings().device_id;
  auto backup = store_of(program).export_backup(device_id);
  if (!backup) return store_failure(backup.error());
  return json_reply(backup_to_json(*backup));
}

shell::CommandResult import_backup(Program& program, const BackupData& backup) {
  if (auto refused = backup_import_refusal(backup)) return refuse(*refused);
  // The same refusal as upsert_snippet's, before anything is stored: the
  // import is all or nothing.
  for (const Snippet& s : backup.snippets) {
    if (unicode::is_blank(s.name)) return refuse(kBlankSnippetName);
  }
  return done(store_of(program).import_backup(backup));
}

}  // namespace orlisk
