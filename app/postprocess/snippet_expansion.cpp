/*
 * Finds a snippet by its spoken name and returns the body with date and time filled in. The search
 * widens in steps: the name as given, the name without trailing marks, then a scan of the whole
 * list with both sides stripped and lower-cased. A store error at any step ends the search with no
 * result, as a miss does. The body found goes through the placeholder functions, which work on a
 * single reading of the clock.
 */
#include "app/postprocess/snippet_expansion.h"

#include <array>
#include <chrono>

#include "app/db/db.h"
#include "core/sentences.h"
#include "core/text_words.h"
#include "core/unicode.h"

namespace orlisk {

namespace {

std::string format_tm(const std::tm& t, const char* fmt) {
  std::array<char, 64> buf{};
  // strftime returns 0 when the text does not fit the buffer, and the result is then an empty
  // string.
  std::size_t n = std::strftime(buf.data(), buf.size(), fmt, &t);
  return std::string(buf.data(), n);
}

// The search goes on behind each match in the input, so inserted text is not searched again. An
// empty `from` is not allowed: it would match at start without moving it, and the loop would not
// end.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(from, start);
    if (at == std::string_view::npos) break;
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

// The name without white space and the marks a recogniser puts after the
// last word: "адрес." and "адрес!" give "адрес".
std::string_view without_trailing_marks(std::string_view name) {
  std::string_view rest = unicode::trim(name);
  // Takes one mark off the end per turn, with the white space before it: "адрес ?!" becomes "адрес
  // ?", then "адрес". The result is a view into name and must not outlive it.
  while (std::optional<unicode::Decoded> last = decode_before(rest, rest.size())) {
    const char32_t c = last->cp;
    if (!is_sentence_mark(c) && c != U',' && c != U';' && c != U':') break;
    rest = unicode::trim_end(rest.substr(0, rest.size() - last->len));
  }
  return rest;
}

std::optional<Snippet> find_spoken_snippet(Db& db, std::string_view name) {
  Result<std::optional<Snippet>> found = db.find_snippet_by_name(name);
  if (!found) return std::nullopt;
  if (*found) return **found;
  // Spoken names come back punctuated and sometimes capitalised ("Вставь
  // сниппет Адрес."): try the bare words, in any case of any script.
  const std::string_view bare = without_trailing_marks(name);
  // A name made of marks alone stops here; otherwise it would equal a stored name that also strips
  // to nothing.
  if (bare.empty()) return std::nullopt;
  if (bare != name) {
    found = db.find_snippet_by_name(bare);
    if (!found) return std::nullopt;
    if (*found) return **found;
  }
  Result<std::vector<Snippet>> all = db.list_snippets();
  if (!all) return std::nullopt;
  const std::string wanted = unicode::to_lower(bare);
  for (Snippet& s : *all) {
    // Stored names are stripped too, so a snippet saved as "Адрес!" answers to "адрес". The first
    // match in list order wins.
    if (unicode::to_lower(without_trailing_marks(s.name)) == wanted) return std::move(s);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> expand_snippet_by_name(Db& db, std::string_view name) {
  std::optional<Snippet> found = find_spoken_snippet(db, name);
  if (!found) return std::nullopt;
  return expand_placeholders(found->body);
}

std::string expand_placeholders_at(std::string_view tmpl, const std::tm& local) {
  std::string with_date = replace_all(tmpl, "{date}", format_tm(local, "%d.%m.%Y"));
  return replace_all(with_date, "{time}", format_tm(local, "%H:%M"));
}

std::string expand_placeholders(std::string_view tmpl) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills the caller's own struct, so threads do not share a static buffer as with
  // localtime.
  localtime_r(&now, &local);
  return expand_placeholders_at(tmpl, local);
}

}  // namespace orlisk
