#include "core/fillers.h"

#include "core/command_words.h"
#include "core/lowered_text.h"
#include "core/number_words.h"
#include "core/sentences.h"
#include "core/text_words.h"
#include "core/unicode.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orlisk {
namespace {

// What stands next to a filler, looking past blanks (and past hesitation
// sounds that go anyway).
enum class Edge : std::uint8_t {
  Start,        // the start of the text
  SentenceEnd,  // the end of the sentence before
  Comma,
  Dash,
  Clause,  // ";" or ":"
  Stop,    // a sentence mark after the filler
  Word,    // a word, or a mark that binds it to one (quotes, brackets)
  End,     // the end of the text
};
struct Side {
  Edge edge = Edge::Word;
  char32_t mark = 0;  // the mark, for Stop
};

bool is_dash(char32_t c) { return c == U'-' || c == U'\u2013' || c == U'\u2014'; }

bool sets_off(Edge e) { return e == Edge::Comma || e == Edge::Dash || e == Edge::Clause; }

std::optional<char32_t> first_mark(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    unicode::Decoded d = decode_fast(s, i);
    if (!is_space_char(d.cp)) return d.cp;
    i += d.len;
  }
  return std::nullopt;
}

std::optional<char32_t> last_mark(std::string_view s) {
  for (std::size_t i = s.size(); i > 0;) {
    unicode::Decoded d = *decode_before(s, i);
    if (!is_space_char(d.cp)) return d.cp;
    i -= d.len;
  }
  return std::nullopt;
}

// The marks that stand right before the next word, glued to it ("«" of
// "«да»"); the whole gap when it holds no blank.
std::size_t lead_start(std::string_view gap) {
  for (std::size_t i = gap.size(); i > 0;) {
    unicode::Decoded d = *decode_before(gap, i);
    if (is_space_char(d.cp)) return i;
    i -= d.len;
  }
  return 0;
}

// Erases the first (or last) non-blank character of `s` when it is `c`.
bool erase_first_if(std::string& s, char32_t c) {
  for (std::size_t i = 0; i < s.size();) {
    unicode::Decoded d = decode_fast(s, i);
    if (is_space_char(d.cp)) {
      i += d.len;
      continue;
    }
    if (d.cp != c && !(is_dash(c) && is_dash(d.cp))) return false;
    s.erase(i, d.len);
    return true;
  }
  return false;
}
bool erase_last_if(std::string& s, char32_t c) {
  for (std::size_t i = s.size(); i > 0;) {
    unicode::Decoded d = *decode_before(s, i);
    if (is_space_char(d.cp)) {
      i -= d.len;
      continue;
    }
    if (d.cp != c && !(is_dash(c) && is_dash(d.cp))) return false;
    s.erase(i - d.len, d.len);
    return true;
  }
  return false;
}

// The length of the ellipsis ("…", "..", "...") that `s` opens with; 0
// when it opens with none.
std::size_t leading_ellipsis(std::string_view s) {
  std::size_t n = 0;
  std::size_t dots = 0;
  bool ellipsis = false;
  for (;;) {
    if (n < s.size() && s[n] == '.') {
      ++n;
      ++dots;
    } else if (s.substr(n).starts_with("\u2026")) {
      n += 3;
      ellipsis = true;
    } else {
      break;
    }
  }
  return ellipsis || dots > 1 ? n : 0;
}

struct Filler {
  std::vector<std::string> words;  // lower case
  bool hesitation = false;
  // English hedges stack before a set-off one ("like, you know,"); the
  // Russian words stand alone there ("стал короче, типа, вдвое").
  bool stacks = false;
};

struct Run {
  std::size_t first = 0;  // core indices, inclusive
  std::size_t last = 0;
  bool hesitation = false;
  bool stacks = false;
  bool removed = false;
};

// The text being cleaned, split into word cores; every decision is made
// on it as given.
class FillerText {
 public:
  FillerText(std::string_view text, std::span<const std::string_view> fillers) : text_(text) {
    std::size_t longest = 0;
    for (std::string_view f : fillers) {
      Filler filler;
      for (std::string_view w : split_words(f)) filler.words.push_back(lower_text(w));
      if (filler.words.empty()) continue;
      for (const std::string& w : filler.words) longest = std::max(longest, w.size());
      const std::string whole = lower_text(f);
      filler.hesitation = std::find(kHesitationSounds.begin(), kHesitationSounds.end(),
                                    unicode::trim(whole)) != kHesitationSounds.end();
      filler.stacks = std::all_of(whole.begin(), whole.end(),
                                  [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      fillers_.push_back(std::move(filler));
    }
    // Longer fillers first, so that no filler is taken from inside another.
    std::stable_sort(fillers_.begin(), fillers_.end(), [](const Filler& a, const Filler& b) {
      return a.words.size() > b.words.size();
    });
    for (std::string_view word : split_words(text)) {
      CoreSpan c = word_core_span(word);
      if (c.begin == c.end) continue;
      // Marks that combine with the last letter belong to it: "AI\u0307".
      while (c.end < word.size()) {
        unicode::Decoded d = decode_fast(word, c.end);
        if (d.cp < 0x300 || !unicode::is_combining_mark(d.cp)) break;
        c.end += d.len;
      }
      const std::size_t at = static_cast<std::size_t>(word.data() - text.data());
      cores_.push_back({at + c.begin, at + c.end});
      // Lower-casing shrinks a character to a third of its bytes at most.
      std::string_view core = text.substr(at + c.begin, c.end - c.begin);
      lowered_.push_back(!fillers_.empty() && core.size() <= 3 * longest ? lower_text(core)
                                                                          : std::string());
    }
    if (!fillers_.empty() && !cores_.empty()) ends_ = sentence_ends(text);
    find_runs();
    decide();
  }

  std::string rebuild() const;

 private:
  struct Span {
    std::size_t begin, end;
  };
  struct Opening {
    std::size_t first, last;  // core indices, inclusive
  };
  struct Pending {
    std::string text;      // the marks and blanks to write before the next kept word
    bool at_start = true;  // no word kept yet in this sentence
    std::size_t head = 0;  // with at_start: the part of text that ends the sentence before
  };

  std::size_t gap_begin(std::size_t core) const { return core == 0 ? 0 : cores_[core - 1].end; }
  std::size_t gap_end(std::size_t core) const {
    return core < cores_.size() ? cores_[core].begin : text_.size();
  }
  // The gap before core i (i == cores_.size(): after the last core).
  std::string_view gap(std::size_t i) const {
    return text_.substr(gap_begin(i), gap_end(i) - gap_begin(i));
  }
  // Where the last sentence end in (from, to] is, if any.
  std::optional<std::size_t> sentence_end_in(std::size_t from, std::size_t to) const {
    auto it = std::upper_bound(ends_.begin(), ends_.end(), to);
    if (it == ends_.begin() || *(it - 1) <= from) return std::nullopt;
    return *(it - 1);
  }

  bool matches(const Filler& f, std::size_t at) const {
    if (at + f.words.size() > cores_.size()) return false;
    for (std::size_t k = 0; k < f.words.size(); ++k) {
      if (lowered_[at + k] != f.words[k]) return false;
      if (k > 0 && !unicode::is_blank(gap(at + k))) return false;
    }
    return true;
  }

  void find_runs() {
    run_at_.assign(cores_.size(), -1);
    for (std::size_t i = 0; i < cores_.size() && !fillers_.empty();) {
      auto hit = std::find_if(fillers_.begin(), fillers_.end(),
                              [&](const Filler& f) { return matches(f, i); });
      // Inside a file name, a path or a handle ("@um", "/ну") it is no filler.
      if (hit != fillers_.end() &&
          joined_into_token(text_, cores_[i].begin, cores_[i + hit->words.size() - 1].end)) {
        hit = fillers_.end();
      }
      if (hit == fillers_.end()) {
        ++i;
        continue;
      }
      Run r{i, i + hit->words.size() - 1, hit->hesitation, hit->stacks, false};
      for (std::size_t k = r.first; k <= r.last; ++k) run_at_[k] = static_cast<int>(runs_.size());
      runs_.push_back(r);
      i = r.last + 1;
    }
  }

  bool is_gone_hesitation(std::size_t core) const {
    int r = run_at_[core];
    return r >= 0 && runs_[static_cast<std::size_t>(r)].hesitation &&
           runs_[static_cast<std::size_t>(r)].removed;
  }

  Side left_of(std::size_t core) const {
    for (;;) {
      if (sentence_end_in(gap_begin(core), gap_end(core)) && core > 0) return {Edge::SentenceEnd};
      auto mark = last_mark(gap(core));
      if (mark) {
        if (*mark == U',') return {Edge::Comma};
        if (is_dash(*mark)) return {Edge::Dash};
        if (*mark == U';' || *mark == U':') return {Edge::Clause};
        if (core == 0 && is_sentence_mark(*mark)) return {Edge::Start};
        return {Edge::Word};
      }
      if (core == 0) return {Edge::Start};
      if (!is_gone_hesitation(core - 1)) return {Edge::Word};
      --core;
    }
  }

  Side right_of(std::size_t core) const {
    for (;;) {
      auto mark = first_mark(gap(core + 1));
      if (mark) {
        if (*mark == U',') return {Edge::Comma};
        if (is_dash(*mark)) return {Edge::Dash};
        if (*mark == U';' || *mark == U':') return {Edge::Clause};
        if (is_sentence_mark(*mark)) return {Edge::Stop, *mark};
        return {Edge::Word};
      }
      if (core + 1 == cores_.size()) return {Edge::End};
      if (!is_gone_hesitation(core + 1)) return {Edge::Word};
      ++core;
    }
  }

  // Whether the word before the filler makes it a verb of the sentence
  // ("I'd like, you know, a coffee").
  bool is_verb_use(std::size_t core) const {
    if (core == 0 || !unicode::is_blank(gap(core))) return false;
    return is_listed(kVerbSubjects, lower_text(core_text(core - 1)));
  }

  // A sound right after a number is its unit: "5 мм", and a unit sound
  // after a number word too ("восемь мм").
  bool after_number(std::size_t core) const {
    if (core == 0 || !unicode::is_blank(gap(core))) return false;
    auto last = decode_before(text_, cores_[core - 1].end);
    if (last && unicode::is_numeric(last->cp)) return true;
    return is_listed(kUnitSounds, lowered_[core]) && is_number_word(lower_text(core_text(core - 1)));
  }

  // Hesitation sounds first: the word fillers are judged as if they were
  // gone. Then the word fillers from the last to the first, since one set
  // off before a comma carries the filler right before that comma with it
  // ("like, you know,").
  void decide() {
    for (Run& r : runs_) {
      if (r.hesitation) r.removed = !after_number(r.first);
    }
    for (std::size_t k = runs_.size(); k > 0; --k) {
      Run& r = runs_[k - 1];
      if (r.hesitation) continue;
      const Side left = left_of(r.first);
      const Side right = right_of(r.last);
      const bool sentence_start = left.edge == Edge::Start || left.edge == Edge::SentenceEnd;
      if (sets_off(left.edge) &&
          (sets_off(right.edge) || right.edge == Edge::Stop || right.edge == Edge::End)) {
        r.removed = true;
      } else if (sentence_start && (right.edge == Edge::Comma || right.edge == Edge::Dash)) {
        r.removed = true;
      } else if (sentence_start &&
                 (right.edge == Edge::End ||
                  (right.edge == Edge::Stop && (right.mark == U'.' || right.mark == U'\u2026')))) {
        // A sentence of nothing but the filler; a question or an
        // exclamation ("Ну?", "Like?") is the user's.
        r.removed = true;
      } else if (right.edge == Edge::Comma && r.stacks && !is_verb_use(r.first)) {
        std::size_t next = r.last + 1;
        while (next < cores_.size() && is_gone_hesitation(next)) ++next;
        int nr = next < cores_.size() ? run_at_[next] : -1;
        r.removed = nr >= 0 && runs_[static_cast<std::size_t>(nr)].first == next &&
                    runs_[static_cast<std::size_t>(nr)].removed &&
                    !runs_[static_cast<std::size_t>(nr)].hesitation;
      }
    }
  }

  std::string_view core_text(std::size_t core) const {
    return text_.substr(cores_[core].begin, cores_[core].end - cores_[core].begin);
  }

  bool removed(std::size_t core) const {
    int r = run_at_[core];
    return r >= 0 && runs_[static_cast<std::size_t>(r)].removed;
  }

  Pending pending_after_kept(std::size_t next_core) const;
  // `opening`: the kept words of the sentence so far, when they are one
  // or two.
  Pending merge(Pending p, std::size_t gone, std::optional<Opening> opening) const;
  // Whether the comma before a removed filler belongs to the sentence: it
  // closes an introductory word or phrase that opened the sentence ("Well,
  // you know, it's hard."), or opens a conjunction's clause or a
  // parenthetical word after the filler ("Было, ну, знаешь, странно.").
  bool comma_is_own(std::optional<Opening> opening, std::size_t next_kept) const;

  std::string_view text_;
  std::vector<Filler> fillers_;
  std::vector<Span> cores_;
  std::vector<std::string> lowered_;
  std::vector<std::size_t> ends_;
  std::vector<Run> runs_;
  std::vector<int> run_at_;
};

// The gap before `next_core` as it stands after a kept word (or at the start).
FillerText::Pending FillerText::pending_after_kept(std::size_t next_core) const {
  Pending p{std::string(gap(next_core)), next_core == 0, 0};
  if (auto end = sentence_end_in(gap_begin(next_core), gap_end(next_core))) {
    p.at_start = true;
    p.head = *end - gap_begin(next_core);
  }
  return p;
}

// The marks left between the kept words when the word at `gone` goes: at a
// sentence start nothing of the filler's marks stays; inside a sentence
// the commas that only set the filler off go, the other marks stay.
FillerText::Pending FillerText::merge(Pending p, std::size_t gone,
                                      std::optional<Opening> opening) const {
  const bool has_next = gone + 1 < cores_.size();
  std::string_view right = gap(gone + 1);
  const std::size_t right_lead = has_next ? lead_start(right) : right.size();
  const std::size_t left_lead = lead_start(p.text);
  const std::string leads = p.text.substr(left_lead) + std::string(right.substr(right_lead));
  if (p.at_start) {
    p.text = p.text.substr(0, p.head) + " " + leads;
    return p;
  }
  std::string body_left = p.text.substr(0, left_lead);
  std::string body_right(right.substr(0, right_lead));
  std::size_t next_kept = gone + 1;
  while (next_kept < cores_.size() && removed(next_kept)) ++next_kept;
  const bool next_word = next_kept < cores_.size();
  // A drawn-out sound written with an ellipsis before a lower-case word:
  // the dots are the sound's, not a sentence end ("Привет, ммм... как").
  bool dots_dropped = false;
  if (next_word && unicode::is_lowercase(decode_fast(text_, cores_[next_kept].begin).cp)) {
    if (std::size_t n = leading_ellipsis(body_right)) {
      body_right.erase(0, n);
      dots_dropped = true;
    }
  }
  const auto l = last_mark(body_left);
  const auto r = first_mark(body_right);
  const bool lc = l == U',';
  const bool ld = l && is_dash(*l);
  const bool rc = r == U',';
  const bool stop = r && (is_sentence_mark(*r) || *r == U';' || *r == U':');
  if (lc && rc) {
    erase_first_if(body_right, U',');
    if (!comma_is_own(opening, next_kept)) erase_last_if(body_left, U',');
  } else if (lc && (stop || (r && is_dash(*r)) || (!r && !next_word))) {
    erase_last_if(body_left, U',');
  } else if (ld && r && is_dash(*r)) {
    erase_last_if(body_left, U'-');
    erase_first_if(body_right, U'-');
  } else if (rc) {
    erase_first_if(body_right, U',');
  }
  std::string joined(unicode::trim_end(body_left));
  joined += body_right;
  p.at_start = false;
  if (!dots_dropped && sentence_end_in(gap_begin(gone + 1), gap_end(gone + 1))) {
    // The filler's sentence end stays with the word before: "Ты придёшь, ну?"
    p.at_start = true;
    p.head = joined.size();
    while (p.head > 0) {
      unicode::Decoded d = *decode_before(joined, p.head);
      if (!is_space_char(d.cp)) break;
      p.head -= d.len;
    }
  }
  p.text = joined + leads;
  return p;
}

bool FillerText::comma_is_own(std::optional<Opening> opening, std::size_t next_kept) const {
  if (next_kept < cores_.size()) {
    const std::string next = lower_text(core_text(next_kept));
    if (is_listed(kCommaConjunctions, next)) return true;
    const auto after = first_mark(gap(next_kept + 1));
    if (after == U',' && is_listed(kIntroductoryWords, next)) return true;
  }
  if (!opening) return false;
  std::string words = lower_text(core_text(opening->first));
  if (opening->last != opening->first) {
    words += ' ';
    words += lower_text(core_text(opening->last));
  }
  return is_listed(kIntroductoryWords, words);
}

std::string FillerText::rebuild() const {
  std::string out;
  out.reserve(text_.size());
  Pending p = pending_after_kept(0);
  std::optional<Opening> opening;
  for (std::size_t i = 0; i < cores_.size(); ++i) {
    if (removed(i)) {
      p = merge(std::move(p), i, opening);
      continue;
    }
    if (p.at_start) {
      opening = Opening{i, i};
    } else if (opening && opening->first == opening->last && opening->last + 1 == i &&
               unicode::is_blank(gap(i))) {
      opening->last = i;
    } else {
      opening.reset();
    }
    out += p.text;
    out.append(core_text(i));
    p = pending_after_kept(i + 1);
  }
  out += p.text;
  return join_words(out);
}

}  // namespace

std::string remove_fillers(std::string_view text, std::span<const std::string_view> fillers) {
  return FillerText(text, fillers).rebuild();
}

}  // namespace orlisk
