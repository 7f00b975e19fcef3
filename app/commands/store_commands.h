// The store commands: history, snippets, the replacement dictionary,
// profiles and the backup document, each through one or two operations of
// the store (app/db/db.h). A store failure is answered with its outermost
// message only ("failed to list history", or SQLite's own text).
//
// Decisions of their own:
// - upsert_replacement trims heard and replacement and refuses a blank one
//   ("«слышится» и «писать» не должны быть пустыми"); upsert_snippet
//   refuses a blank name ("Имя сниппета не должно быть пустым").
// - After a dictionary change (upsert, delete, import) the engine gets the
//   live (heard, replacement) pairs again; when that re-read fails it keeps
//   the pairs it had. import_backup does not reload them.
// - upsert_profile trims app_match and refuses it blank ("Идентификатор
//   приложения не должен быть пустым") or holding "/" or "\" ("...не должен
//   содержать пути или слэши"), stores it lower-cased, gives a blank id a
//   new UUIDv7 and always stores is_builtin false; built-in profiles can be
//   neither changed ("Встроенный профиль нельзя изменить") nor deleted
//   ("Встроенный профиль нельзя удалить"). The id of a deleted profile is
//   answered as stored, but the profile stays deleted (so does one that an
//   imported backup still holds).
// - import_backup refuses a document with a blank snippet name, as
//   upsert_snippet does.
// - The dictionary and backup imports are all or nothing, and refused
//   whole past their caps; a text field holding a control character is
//   refused naming the field (store_checks.h).
// - After an import, once its arguments are freed, the heap gives its free
//   memory back to the system (command_table.h).
//
// Thread rule: the command worker.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/db/backup.h"
#include "app/db/records.h"
#include "app/program/program.h"
#include "app/shell/app.h"
#include "core/profiles.h"

namespace orlisk {


shell::CommandResult list_history(Program& program);
shell::CommandResult clear_history(Program& program);

shell::CommandResult list_snippets(Program& program);
shell::CommandResult upsert_snippet(Program& program, const std::string& name, const std::string& body);
shell::CommandResult delete_snippet(Program& program, const std::string& id);

shell::CommandResult list_replacements(Program& program);
shell::CommandResult upsert_replacement(Program& program, const std::optional<std::string>& id,
                                        const std::string& heard, const std::string& replacement);
shell::CommandResult delete_replacement(Program& program, const std::string& id);
shell::CommandResult import_replacements(Program& program, const std::vector<Replacement>& items);

shell::CommandResult list_profiles(Program& program);
shell::CommandResult upsert_profile(Program& program, AppProfile profile);
shell::CommandResult delete_profile(Program& program, const std::string& id);

shell::CommandResult export_backup(Program& program);
shell::CommandResult import_backup(Program& program, const BackupData& backup);

// Returns the heap's free memory to the system (after a large import).
void give_memory_back();

// Gives the running dictation engine the live dictionary again; nothing
// without a dictation service, and the engine keeps its pairs when the
// store cannot be read.
void reload_replacement_pairs(Program& program);

}  // namespace orlisk
