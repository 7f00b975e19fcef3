#include "core/postprocess.h"

#include "core/lowered_text.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orlisk {
namespace {

// Replaces the first occurrence of `lowered_filler` that no word character
// touches by one space. Returns false when there is none.
bool remove_phrase_once(std::string& text, const LoweredText& lowered,
                        std::string_view lowered_filler) {
  // find_all leaves out hits that cut through one character's lower-case form.
  for (auto [start, end] : lowered.find_all(lowered_filler)) {
    if (!stands_alone(text, start, end)) continue;
    std::string out = text.substr(0, start);
    out.push_back(' ');
    out.append(text, end);
    text = std::move(out);
    return true;
  }
  return false;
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
  std::optional<LoweredText> lowered;  // of `current`, while it is unchanged
  std::vector<std::string> single;
  for (std::string_view filler : fillers) {
    if (filler.find(' ') == std::string_view::npos) {
      single.push_back(lower_text(filler));
      continue;
    }
    const std::string needle = lower_text(filler);
    if (!needle.empty()) {
      if (!lowered) lowered = lower_with_offsets(current);
      if (remove_phrase_once(current, *lowered, needle)) lowered.reset();
    }
    std::string joined = join_words(current);
    if (joined != current) {
      current = std::move(joined);
      lowered.reset();
    }
  }

  std::string out;
  out.reserve(current.size());
  for (std::string_view word : split_words(current)) {
    std::string_view core = word_core(word);
    // A lone mark has an empty core and is never a filler.
    if (!core.empty() && std::find(single.begin(), single.end(), lower_text(core)) != single.end()) {
      continue;
    }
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
    auto hit = core_text.empty()
                   ? kEForms.end()
                   : std::find(kEForms.begin(), kEForms.end(), lower_text(core_text));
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
