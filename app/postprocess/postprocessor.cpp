#include "app/postprocess/postprocessor.h"

#include <optional>

#include "core/postprocess.h"
#include "core/text_words.h"
#include "core/unicode.h"

namespace orlisk {

namespace {

// Where the rest of `core` begins once a prefix whose lower-cased form is
// `lower_prefix_len` bytes long has been taken. Walks whole characters, so a
// character whose lower case changes byte length never splits a character.
std::size_t core_offset_after_lower_prefix(std::string_view core, std::size_t lower_prefix_len) {
  std::size_t lowered = 0;
  std::size_t i = 0;
  while (i < core.size() && lowered < lower_prefix_len) {
    unicode::Decoded d = unicode::decode_at(core, i);
    lowered += unicode::char_to_lower(d.cp).size();
    i += d.len;
  }
  return i;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

// Splits at line feeds; the pieces keep their other characters (a carriage
// return before a line feed is white space and goes with the word joining).
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
}

}  // namespace

Postprocessor::Postprocessor() : dictionary_(ReplacementDictionary::build({})) {}

void Postprocessor::set_dictionary(std::shared_ptr<const ReplacementDictionary> dictionary) {
  dictionary_ = dictionary ? std::move(dictionary) : ReplacementDictionary::build({});
}

std::string match_leading_case(std::string_view core, std::string_view replacement) {
  if (core.empty() || replacement.empty()) return std::string(replacement);
  char32_t first = unicode::decode_at(core, 0).cp;
  bool upper = (first >= U'A' && first <= U'Z') || (first >= 0xC0 && unicode::is_uppercase(first));
  if (!upper) return std::string(replacement);
  unicode::Decoded r = unicode::decode_at(replacement, 0);
  return unicode::char_to_upper(r.cp) + std::string(replacement.substr(r.len));
}

std::string Postprocessor::replace_token(std::string_view word) {
  CoreSpan span = word_core_span(word);
  if (span.begin == span.end) return std::string(word);
  std::string_view leading = word.substr(0, span.begin);
  std::string_view core = word.substr(span.begin, span.end - span.begin);
  std::string_view trailing = word.substr(span.end);
  std::string lower = unicode::to_lower(core);

  // The first entry that matches decides; for one entry a beginning match
  // goes before a stem match.
  std::optional<std::size_t> beginning = dictionary_->first_beginning(lower);
  std::optional<std::size_t> by_stem = dictionary_->first_with_stem(stem_key(lower));
  if (beginning && (!by_stem || *beginning <= *by_stem)) {
    const ReplacementEntry& e = dictionary_->entries()[*beginning];
    std::size_t rest = core_offset_after_lower_prefix(core, e.heard_lower.size());
    return std::string(leading) + match_leading_case(core, e.replacement) +
           std::string(core.substr(rest)) + std::string(trailing);
  }
  if (by_stem) {
    const ReplacementEntry& e = dictionary_->entries()[*by_stem];
    return std::string(leading) + match_leading_case(core, e.replacement) + std::string(trailing);
  }
  return std::string(word);
}

std::string Postprocessor::replace_words_of_line(std::string_view line) {
  std::vector<std::string> words;
  for (std::string_view w : unicode::split_whitespace(line)) words.push_back(replace_token(w));
  return join(words, " ");
}

std::string Postprocessor::postprocess_text(std::string_view text) {
  std::string_view trimmed = unicode::trim(text);
  if (trimmed.empty()) return {};

  std::string out(trimmed);
  if (switches_.remove_fillers || !dictionary_->empty() || switches_.restore_yo) {
    std::vector<std::string> lines;
    for (std::string_view line : split_lines(out)) {
      std::string l(line);
      if (switches_.remove_fillers) l = remove_fillers(l, kFillerWords);
      if (!dictionary_->empty()) l = replace_words_of_line(l);
      if (switches_.restore_yo) l = restore_yo(l);
      lines.push_back(std::move(l));
    }
    out = join(lines, "\n");
  }
  if (switches_.auto_capitalize) out = auto_capitalize(out);
  return std::string(unicode::trim(out));
}

}  // namespace orlisk
