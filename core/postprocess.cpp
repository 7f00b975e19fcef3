#include "core/postprocess.h"

#include "core/lowered_text.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <vector>

namespace orlisk {
namespace {

// Removes the first occurrence of `lowered_filler` that no word character
// touches, replacing it by one space; then re-joins the words.
std::string remove_phrase_once(std::string_view text, std::string_view lowered_filler) {
  const LoweredText lowered = lower_with_offsets(text);
  for (std::size_t at = lowered.text.find(lowered_filler); at != std::string::npos;
       at = lowered.text.find(lowered_filler, at + 1)) {
    // A hit cutting through one character's lower-case form is no occurrence.
    auto span = lowered.original_span(at, at + lowered_filler.size());
    if (!span || !stands_alone(text, span->first, span->second)) continue;
    std::string out(text.substr(0, span->first));
    out.push_back(' ');
    out.append(text.substr(span->second));
    return join_words(out);
  }
  return join_words(text);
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
  std::vector<std::string> single;
  for (std::string_view filler : fillers) {
    if (filler.find(' ') == std::string_view::npos) {
      single.push_back(lower_text(filler));
    } else {
      const std::string needle = lower_text(filler);
      current = needle.empty() ? join_words(current) : remove_phrase_once(current, needle);
    }
  }

  std::string out;
  out.reserve(current.size());
  for (std::string_view word : unicode::split_whitespace(current)) {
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
  for (std::string_view word : unicode::split_whitespace(text)) {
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
    if (unicode::is_uppercase(unicode::decode_at(core_text, 0).cp)) {
      unicode::Decoded first = unicode::decode_at(yo, 0);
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
    unicode::Decoded d = unicode::decode_at(text, i);
    std::string_view raw = text.substr(i, d.len);
    i += d.len;
    if (capitalise_next && unicode::is_alphabetic(d.cp)) {
      out.append(unicode::char_to_upper(d.cp));
      capitalise_next = false;
      continue;
    }
    out.append(raw);
    if (d.cp == U'.' || d.cp == U'!' || d.cp == U'?' || d.cp == U'\u2026') {
      // "3.5" and "конец.»" end no sentence: the mark must be followed by
      // white space or the end of the text.
      auto next = char_at(text, i);
      if (!next || unicode::is_white_space(*next)) capitalise_next = true;
    }
  }
  return out;
}

}  // namespace orlisk
