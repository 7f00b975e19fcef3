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

bool is_letter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (c >= 0x400 && c <= 0x45F) return true;  // basic Cyrillic, all letters
  return unicode::is_alphabetic(c);
}

// Whether the word that goes on at byte `from` holds an upper-case letter
// before the next blank: "iPhone", "macOS" and "eBay" are written so.
bool has_inner_capital(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size();) {
    unicode::Decoded d = decode_fast(text, i);
    if (is_space_char(d.cp)) return false;
    if (d.cp >= U'a' && d.cp <= U'z') {
      ++i;
      continue;
    }
    if ((d.cp >= U'A' && d.cp <= U'Z') || unicode::is_uppercase(d.cp)) return true;
    i += d.len;
  }
  return false;
}

// "все" for "всё": the ё-form with е.
std::string e_form(std::string_view yo_form) {
  std::string out(yo_form);
  for (std::size_t at; (at = out.find("ё")) != std::string::npos;) out.replace(at, 2, "е");
  return out;
}

}  // namespace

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
      capitalise_next = false;
      if (!has_inner_capital(text, i)) {
        out.append(unicode::char_to_upper(d.cp));
        continue;
      }
    } else if (capitalise_next && unicode::is_numeric(d.cp)) {
      // A sentence that opens with a number has no capital: "3,5 литра".
      capitalise_next = false;
    }
    out.append(raw);
    // "3.5", "конец.» начало" and "и т. д. и" end no sentence.
    if (is_sentence_mark(d.cp) && ends_sentence(text, i - d.len, i)) capitalise_next = true;
  }
  return out;
}

std::string with_trailing_period(std::string_view text) {
  std::string out(text);
  std::string_view body = unicode::trim_end(text);
  if (body.empty()) return out;
  std::size_t end = body.size();
  char32_t last = decode_before(body, end)->cp;
  if (last == U',' || last == U';' || last == U':' || is_sentence_mark(last)) return out;
  // A closing quote or bracket ends the text's last sentence when a
  // sentence mark stands inside it.
  while (end > 0 && is_closing_mark(decode_before(body, end)->cp)) {
    end -= decode_before(body, end)->len;
  }
  if (end < body.size() && end > 0 && is_sentence_mark(decode_before(body, end)->cp)) return out;
  out.push_back('.');
  return out;
}

std::string without_sentence_styling(std::string_view text) {
  std::string out(text);
  if (out.empty() || out.find('\n') != std::string::npos) return out;
  // The recogniser writes its full stop right after the last word; a dot
  // after a blank ("git add .") or another dot ("cd ..") is the user's.
  if (out.back() == '.' && out.size() > 1 && out[out.size() - 2] != '.' &&
      !is_space_char(decode_before(out, out.size() - 1)->cp)) {
    out.pop_back();
  } else if (out == ".") {
    out.clear();
  }
  return without_sentence_capital(out);
}

std::string without_sentence_capital(std::string_view text) {
  std::string out(text);
  if (out.empty() || out.find('\n') != std::string::npos) return out;
  const unicode::Decoded first = decode_fast(out, 0);
  if (!unicode::is_uppercase(first.cp)) return out;
  for (std::size_t i = first.len; i < out.size();) {
    unicode::Decoded d = decode_fast(out, i);
    if (is_space_char(d.cp)) break;
    if (unicode::is_uppercase(d.cp)) return out;
    i += d.len;
  }
  return unicode::char_to_lower(first.cp) + out.substr(first.len);
}

}  // namespace orlisk
