#include "app/commands/store_checks.h"

#include <initializer_list>

#include "core/control_chars.h"

namespace orlisk {
namespace {

constexpr std::string_view kDictionaryTooLarge = "файл больше 5 МБ — это не похоже на словарь.";
constexpr std::string_view kDictionaryTooManyRows =
    "больше 100 000 замен — это не похоже на словарь.";
constexpr std::string_view kBackupTooLarge = "файл больше 5 МБ — это не похоже на резервную копию.";
constexpr std::string_view kBackupTooManyRows =
    "больше 100 000 записей — это не похоже на резервную копию.";

// The names of the fields as the pages label them.
constexpr std::string_view kFieldSnippetName = "Имя";
constexpr std::string_view kFieldSnippetBody = "Текст шаблона";
constexpr std::string_view kFieldHeard = "слышится";
constexpr std::string_view kFieldReplacement = "писать";
constexpr std::string_view kFieldProfileId = "id";
constexpr std::string_view kFieldProfileName = "Название";
constexpr std::string_view kFieldAppMatch = "Идентификатор приложения";

// Which record of an import a refusal is about ("Замена 3: ...").
constexpr std::string_view kNthReplacement = "Замена ";
constexpr std::string_view kNthSnippet = "Сниппет ";
constexpr std::string_view kNthProfile = "Профиль ";

// The refusal of a text field that holds a control character other than
// line feed and tab: typed into the user's window it would act as a
// keystroke (or, a NUL, cut the text off).
std::string control_characters_text(std::string_view field) {
  return "Поле «" + std::string(field) +
         "» содержит управляющие символы (допустимы только перевод строки и табуляция)";
}

struct Field {
  std::string_view name;
  std::string_view value;
};

// The refusal for the first field holding a control character, if any.
std::optional<std::string> control_characters_in(std::initializer_list<Field> fields) {
  for (const Field& f : fields) {
    if (has_control_characters(f.value)) return control_characters_text(f.name);
  }
  return std::nullopt;
}

// The first refusal of a list's records, led by the record's kind and its
// number counted from 1.
template <class T, class Check>
std::optional<std::string> first_refusal(const std::vector<T>& records, std::string_view kind,
                                         Check&& check) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (auto refused = check(records[i])) {
      return std::string(kind) + std::to_string(i + 1) + ": " + *refused;
    }
  }
  return std::nullopt;
}


// The text an import writes, counted in bytes.
std::size_t text_bytes(const Replacement& r) {
  return r.id.size() + r.heard.size() + r.replacement.size();
}
std::size_t text_bytes(const Snippet& s) { return s.id.size() + s.name.size() + s.body.size(); }
std::size_t text_bytes(const AppProfile& p) {
  return p.id.size() + p.name.size() + p.app_match.size();
}
template <class T>
std::size_t text_bytes(const std::vector<T>& records) {
  std::size_t n = 0;
  for (const T& r : records) n += text_bytes(r);
  return n;
}

}  // namespace

std::optional<std::string> snippet_refusal(std::string_view name, std::string_view body) {
  return control_characters_in({{kFieldSnippetName, name}, {kFieldSnippetBody, body}});
}

std::optional<std::string> replacement_refusal(std::string_view heard,
                                               std::string_view replacement) {
  return control_characters_in({{kFieldHeard, heard}, {kFieldReplacement, replacement}});
}

std::optional<std::string> profile_refusal(const AppProfile& p) {
  return control_characters_in(
      {{kFieldProfileId, p.id}, {kFieldProfileName, p.name}, {kFieldAppMatch, p.app_match}});
}

std::optional<std::string> replacements_refusal(const std::vector<Replacement>& items) {
  return first_refusal(items, kNthReplacement, [](const Replacement& r) {
    return replacement_refusal(r.heard, r.replacement);
  });
}

std::optional<std::string> dictionary_import_refusal(const std::vector<Replacement>& items) {
  if (items.size() > kImportMaxRows) return std::string(kDictionaryTooManyRows);
  if (text_bytes(items) > kImportMaxBytes) return std::string(kDictionaryTooLarge);
  return replacements_refusal(items);
}

std::optional<std::string> backup_import_refusal(const BackupData& backup) {
  const std::size_t rows =
      backup.snippets.size() + backup.profiles.size() + backup.replacements.size();
  if (rows > kImportMaxRows) return std::string(kBackupTooManyRows);
  const std::size_t bytes =
      text_bytes(backup.snippets) + text_bytes(backup.profiles) + text_bytes(backup.replacements);
  if (bytes > kImportMaxBytes) return std::string(kBackupTooLarge);
  auto profile = [](const AppProfile& p) -> std::optional<std::string> {
    if (p.is_builtin) return std::nullopt;
    return profile_refusal(p);
  };
  auto snippet = [](const Snippet& s) { return snippet_refusal(s.name, s.body); };
  if (auto refused = first_refusal(backup.profiles, kNthProfile, profile)) return refused;
  if (auto refused = first_refusal(backup.snippets, kNthSnippet, snippet)) return refused;
  return replacements_refusal(backup.replacements);
}

}  // namespace orlisk
