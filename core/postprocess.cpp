#include "core/postprocess.h"

#include "core/lowered_text.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orlisk {
namespace {

// The edit that replaces the first occurrence of `lowered_filler` that no
// word character touches by one space; nothing when there is none.
std::optional<TextEdit> find_removal(std::string_view text, const LoweredText& lowered,
                                     std::string_view lowered_filler) {
  // find_all leaves out hits that cut through one character's lower-case form.
  for (auto [start, end] : lowered.find_all(lowered_filler)) {
    if (stands_alone(text, start, end)) return TextEdit{start, end, " "};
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
  // The lower-cased copy of `current`. Removals and re-joining touch only
  // blanks, so while the copy runs in step they are made in it too.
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
  auto is_filler = [&](std::string_view core) {
    auto short_lower = lower_into(core, buf);
    std::string long_lower = short_lower ? std::string() : lower_text(core);
    std::string_view lowered_core = short_lower ? *short_lower : std::string_view(long_lower);
    return std::find(single.begin(), single.end(), lowered_core) != single.end();
  };
  std::string out;
  out.reserve(current.size());
  for (std::string_view word : split_words(current)) {
    std::string_view core = word_core(word);
    // A lone mark has an empty core and is never a filler.
    if (!core.empty() && is_filler(core)) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(word);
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
    if (d.cp == U'.' || d.cp == U'!' || d.cp == U'?' || d.cp == U'\u2026') {
      // "3.5" and "конец.»" end no sentence: the mark must be followed by
      // white space or the end of the text.
      auto next = char_at(text, i);
      if (!next || is_space_char(*next)) capitalise_next = true;
    }
  }
  return out;
}

}  // namespace orlisk
