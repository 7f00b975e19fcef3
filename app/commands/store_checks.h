// What the store commands refuse before anything is written.
//
// Text a page stores for dictation (a snippet's name and body, a
// replacement's heard and written text, a profile's id, name and
// application) may not hold control characters other than line feed and
// tab: typed into the user's window they act as keystrokes and escape
// sequences, and a NUL cuts the rest of the text off. The refusal names the
// field as the page labels it:
//   "Поле «писать» содержит управляющие символы (допустимы только перевод
//    строки и табуляция)"
// and in an import also the record, counted from 1: "Замена 3: Поле ...".
//
// Imports arrive whole from page script, so their size is capped here as
// well as on the page: at most 100 000 records and 5 MiB of text (the ids
// and texts the import would write). The dictionary page refuses a file
// over 5 MB with "файл больше 5 МБ — это не похоже на словарь."; the
// dictionary import uses the same words, the backup import its own.
//
// Thread rule: pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/backup.h"
#include "app/db/records.h"
#include "core/profiles.h"

namespace orlisk {

inline constexpr std::size_t kImportMaxRows = 100000;
inline constexpr std::size_t kImportMaxBytes = 5u << 20;

// Each returns the refusal text, or none when the record may be written.
std::optional<std::string> snippet_refusal(std::string_view name, std::string_view body);
std::optional<std::string> replacement_refusal(std::string_view heard,
                                               std::string_view replacement);
std::optional<std::string> profile_refusal(const AppProfile& profile);
// Every replacement of an import in order, led by its number.
std::optional<std::string> replacements_refusal(const std::vector<Replacement>& items);
// The caps first, then every record in order.
std::optional<std::string> dictionary_import_refusal(const std::vector<Replacement>& items);
// The caps over profiles, snippets and replacements together, then the
// profiles (built-in ones are skipped by the import, so not judged), the
// snippets and the replacements in order.
std::optional<std::string> backup_import_refusal(const BackupData& backup);

}  // namespace orlisk
