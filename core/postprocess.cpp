#include "core/postprocess.h"

#include "core/lowered_text.h"
#include "core/sentences.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orlisk {
namespace {

// Marks after which a removed filler leaves nothing that needs a comma.
bool ends_a_clause(char32_t c) {
  return c == U',' || c == U';' || c == U':' || is_sentence_mark(c);
}

// The edit that removes the filler at [start, end) with the commas that set
// it off: its own comma after it goes, and so does the comma before it when
// that one would otherwise stand before another mark or the end of the text
// ("Это был, в общем, хороший день" -> "Это был хороший день").
TextEdit removal_of(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t cut_end = end;
  const bool own_comma = cut_end < text.size() && text[cut_end] == ',';
  if (own_comma) ++cut_end;
  std::size_t before = start;  // past the blanks before the filler
  while (before > 0) {
    unicode::Decoded prev = *decode_before(text, before);
    if (!is_space_char(prev.cp)) break;
    before -= prev.len;
  }
  std::size_t next = cut_end;
  while (next < text.size() && space_len_at(text, next) != 0) next += space_len_at(text, next);
  auto next_char = char_at(text, next);
  const bool clause_ends = !next_char || ends_a_clause(*next_char);
  TextEdit e{start, cut_end, " "};
  if (before > 0 && text[before - 1] == ',' && (own_comma || clause_ends)) {
    e.start = before - 1;
  } else if (clause_ends && !own_comma) {
    e.start = before;
  }
  // A mark right after the cut closes up to the word before it.
  auto at_cut = char_at(text, cut_end);
  if (at_cut && !is_space_char(*at_cut) && !is_word_character(*at_cut)) e.insert.clear();
  return e;
}

// Takes the commas, semicolons and colons off the end of `out`, and the
// space before a lone one, so that the words stay joined by single spaces.
void drop_trailing_marks(std::string& out) {
  while (!out.empty() && (out.back() == ',' || out.back() == ';' || out.back() == ':')) {
    out.pop_back();
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
}

// Whether the words at [start, end) are set off: before them the start of
// the text or a mark that ends a clause, right after them a comma, another
// such mark or the end ("it works, sort of.").
bool is_set_off(std::string_view text, std::size_t start, std::size_t end) {
  if (auto after = char_at(text, end); after && !ends_a_clause(*after)) return false;
  std::size_t before = start;
  while (before > 0) {
    unicode::Decoded prev = *decode_before(text, before);
    if (!is_space_char(prev.cp)) return ends_a_clause(prev.cp);
    before -= prev.len;
  }
  return true;
}

bool is_set_off_filler(std::string_view lowered_filler) {
  return std::find(kSetOffFillers.begin(), kSetOffFillers.end(), lowered_filler) !=
         kSetOffFillers.end();
}

// The removal of the first occurrence of `lowered_filler` that stands as
// whole words (and is set off, for one of kSetOffFillers); nothing when
// there is none.
std::optional<TextEdit> find_removal(std::string_view text, const LoweredText& lowered,
                                     std::string_view lowered_filler) {
  const bool set_off_only = is_set_off_filler(lowered_filler);
  // find_all leaves out hits that cut through one character's lower-case form.
  for (auto [start, end] : lowered.find_all(lowered_filler)) {
    if (!stands_as_words(text, start, end)) continue;
    if (set_off_only && !is_set_off(text, start, end)) continue;
    return removal_of(text, start, end);
  }
  return std::nullopt;
}

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (c >= 0x400 && c <= 0x45F) return true;  // basic Cyrillic, all letters
  return unicode::is_alphabetic(c);
}

// "все" for "всё": the ё-form with е.
std::string e_form(std::string_view yo_form) {
  std::string out(yo_form);
  for (std::size_t at; (at = out.find("ё")) != std::string::npos;) out.replace(at, 2, "е");
  return out;
}

}  // namespace

std::string remove_fillers(std::string_view text, std::span<const std::string_view> fillers) {
  std::string current(text);
  // The lower-cased copy of `current`. Removals and re-joining take out
  // blanks and marks and insert at most a space, so while the copy runs in
  // step they are made in it too.
  std::optional<LoweredText> lowered;
  bool joined = false;
  std::vector<std::string> single;
  for (std::string_view filler : fillers) {
    if (filler.find(' ') == std::string_view::npos) {
      single.push_back(lower_text(filler));
      continue;
    }
    const std::string needle = lower_text(filler);
    if (!needle.empty()) {
      if (!lowered) lowered = lower_with_offsets(current);
      if (auto edit = find_removal(current, *lowered, needle)) {
        std::vector<TextEdit> edits{std::move(*edit)};
        current = apply_edits(current, edits);
        joined = false;
        if (lowered->in_step()) {
          lowered->text = apply_edits(lowered->text, edits);
        } else {
          lowered.reset();
        }
      }
    }
    // Joining is idempotent: once joined, the text needs it again only
    // after a removal.
    if (joined) continue;
    std::string rejoined = join_words(current);
    if (rejoined != current) {
      current = std::move(rejoined);
      if (lowered && lowered->in_step()) {
        lowered->text = join_words(lowered->text);
      } else {
        lowered.reset();
      }
    }
    joined = true;
  }

  char buf[3 * 32];
  auto lowered_word = [&](std::string_view core, std::string& long_lower) {
    auto short_lower = lower_into(core, buf);
    if (short_lower) return *short_lower;
    long_lower = lower_text(core);
    return std::string_view(long_lower);
  };
  std::string out;
  out.reserve(current.size());
  for (std::string_view word : split_words(current)) {
    CoreSpan core = word_core_span(word);
    std::string long_lower;
    // A lone mark has an empty core and is never a filler.
    std::string_view lowered_core =
        core.begin == core.end ? std::string_view()
                               : lowered_word(word.substr(core.begin, core.end - core.begin),
                                              long_lower);
    if (lowered_core.empty() ||
        std::find(single.begin(), single.end(), lowered_core) == single.end()) {
      if (!out.empty()) out.push_back(' ');
      out.append(word);
      continue;
    }
    const std::string_view trailing = word.substr(core.end);
    if (is_set_off_filler(lowered_core)) {
      auto last = out.empty() ? std::nullopt : decode_before(out, out.size());
      const bool set_off = core.begin == 0 && trailing.starts_with(',') &&
                           (!last || ends_a_clause(last->cp));
      if (!set_off) {
        if (!out.empty()) out.push_back(' ');
        out.append(word);
        continue;
      }
      // The comma before it set it off too.
      if (!out.empty() && out.back() == ',') drop_trailing_marks(out);
      continue;
    }
    // A sentence's end said after a filler still ends the sentence: "Ты
    // придёшь, ну?" -> "Ты придёшь?".
    std::string ends;
    for (std::size_t i = 0; i < trailing.size();) {
      unicode::Decoded d = decode_fast(trailing, i);
      if (is_sentence_mark(d.cp)) ends.append(trailing.substr(i, d.len));
      i += d.len;
    }
    if (!ends.empty() && !out.empty()) {
      drop_trailing_marks(out);
      auto last = decode_before(out, out.size());
      if (!out.empty() && !is_sentence_mark(last->cp)) out.append(ends);
    }
  }
  return out;
}

std::string restore_yo(std::string_view text) {
  if (unicode::is_blank(text)) return std::string(text);
  static const std::array<std::string, kYoWords.size()> kEForms = [] {
    std::array<std::string, kYoWords.size()> forms;
    for (std::size_t i = 0; i < kYoWords.size(); ++i) forms[i] = e_form(kYoWords[i]);
    return forms;
  }();

  std::string out;
  out.reserve(text.size() + 8);
  for (std::string_view word : split_words(text)) {
    if (!out.empty()) out.push_back(' ');
    CoreSpan core = word_core_span(word);
    std::string_view core_text = word.substr(core.begin, core.end - core.begin);
    // Every е-form is basic Cyrillic, two bytes a letter, and only such
    // letters lower-case to them: anything else is passed over unlowered.
    const bool maybe = core_text.size() >= 4 && core_text.size() <= 12 &&
                       (core_text[0] == '\xD0' || core_text[0] == '\xD1');
    char buf[3 * 12];
    std::optional<std::string_view> lowered = maybe ? lower_into(core_text, buf) : std::nullopt;
    auto hit = lowered ? std::find(kEForms.begin(), kEForms.end(), *lowered) : kEForms.end();
    if (hit == kEForms.end()) {
      out.append(word);
      continue;
    }
    std::string_view yo = kYoWords[static_cast<std::size_t>(hit - kEForms.begin())];
    out.append(word.substr(0, core.begin));
    // A capitalised (or all-capitals) word keeps only its initial capital.
    if (unicode::is_uppercase(decode_fast(core_text, 0).cp)) {
      unicode::Decoded first = decode_fast(yo, 0);
      out.append(unicode::char_to_upper(first.cp));
      out.append(yo.substr(first.len));
    } else {
      out.append(yo);
    }
    out.append(word.substr(core.end));
  }
  return out;
}

std::string auto_capitalize(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 4);
  bool capitalise_next = true;
  for (std::size_t i = 0; i < text.size();) {
    unicode::Decoded d = decode_fast(text, i);
    std::string_view raw = text.substr(i, d.len);
    i += d.len;
    if (capitalise_next && is_letter(d.cp)) {
      out.append(unicode::char_to_upper(d.cp));
      capitalise_next = false;
      continue;
    }
    out.append(raw);
    // "3.5", "конец.» начало" and "и т. д. и" end no sentence.
    if (is_sentence_mark(d.cp) && ends_sentence(text, i - d.len, i)) capitalise_next = true;
  }
  return out;
}

}  // namespace orlisk
