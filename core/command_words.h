// When a spoken command phrase is a word of the sentence instead.
//
// The phrases of the spoken commands are ordinary words as well: "a new
// line of products", "a dash of salt", "I have to dash", "Это моя точка
// зрения.", "Перепиши первый абзац", "I really need to scratch that
// itch." The commands act wherever the phrase may be a command, and the
// phrase stays as words only on clear evidence from its neighbours:
// - a word right before it that makes one noun group with it: in English
//   an article, a determiner, a possessive or "which" (and for the phrases
//   that are verbs, a subject, an auxiliary or the infinitive "to"); in
//   Russian a possessive, demonstrative, ordinal, interrogative, "каждый"
//   or the numeral "один" that agrees with the phrase's noun ("моя точка",
//   "первый абзац", "какое тире", "ещё один абзац", but not "Первое
//   точка", which is a list item before a full stop), or a possessive with
//   one form for every gender ("его", "её", "их") when the clause goes on
//   after the phrase ("Их абзац слишком длинный", but "Я люблю её точка"
//   ends a sentence);
// - a word right before it that never ends a clause, so the phrase is its
//   word: a conjunction ("salt and dash", "и точка") or a Russian
//   preposition ("через тире");
// - a fixed expression that the phrase is part of ("точка зрения", "точка
//   с запятой", "отправная точка", "colon cancer", "em dash");
// - for the phrases that delete a sentence, any word after them in the same
//   clause ("scratch that itch"), or a question mark ("Did the cat scratch
//   that?").
// The phrase is also no command where it is only mentioned, whatever words
// stand around it: inside a file name, a path, an address or a handle
// ("dash.txt", "github.com/plotly/dash", "@dash_dev"; text_words.h), as the
// whole content of quotes or brackets ('The word "dash" is short.', «точка»,
// "(colon)"), or asked about, with the recogniser's "?" right after it or
// after another mark offered as its alternative («Какая точка?», «Точка или
// запятая?»; the question-mark phrase itself still acts there).
// The lists are small and hold lower-case words.
//
// Positions are byte offsets on character boundaries of the text the phrase
// was found in. Thread rule: pure functions, safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace orlisk {

// Words before an English phrase that make it a noun: articles,
// determiners and possessives, and the conjunctions that never end a clause
// ("salt and dash"). ("her" is left out: "Did you ask her question mark"
// asks a question; so is "to", which may end one: "Who are you talking to
// question mark".)
inline constexpr std::array<std::string_view, 24> kEnglishDeterminers = {
    "a",     "an",    "the",  "my",    "your", "his",  "its",  "our",     "their", "this", "that",
    "these", "those", "each", "every", "any",  "some", "another", "no",   "and",   "or",   "nor",
    "which", "whose"};

// The English phrases that are verbs too ("Can you scratch that?", "We must
// dash.", "Let's dash home."), and the subjects, auxiliaries and the
// infinitive "to" that make them the sentence's verb. The nouns are left out
// on purpose: "How are you question mark" and "Thank you new line" are
// commands.
inline constexpr std::array<std::string_view, 3> kVerbPhrases = {"scratch that", "dash",
                                                                 "insert snippet"};
inline constexpr std::array<std::string_view, 38> kVerbSubjects = {
    "i",      "you",     "we",      "they",     "he",      "she",      "i'll",   "you'll",
    "we'll",  "they'll", "i'd",     "you'd",    "we'd",    "they'd",   "can",    "could",
    "will",   "would",   "should",  "must",     "might",   "may",      "shall",  "do",
    "does",   "did",     "don't",   "doesn't",  "didn't",  "can't",    "cannot", "won't",
    "wouldn't", "couldn't", "shouldn't", "let's", "lets", "to"};

// Russian words that never end a clause, so a phrase right after one is
// their word: prepositions ("через тире", "после тире") and conjunctions
// ("и точка" is "and that's final").
inline constexpr std::array<std::string_view, 34> kRussianBinders = {
    "в",    "во",    "на",   "за",    "про",   "через", "после", "перед",
    "без",  "до",    "для",  "от",    "из",    "у",     "о",     "об",
    "при",  "к",     "ко",   "по",    "над",   "под",   "между", "около",
    "кроме", "вместо", "вроде", "и",   "а",     "но",    "или",   "либо",
    "с",    "со"};

// The grammatical gender of a Russian phrase's noun, which decides the
// forms that agree with it.
enum class PhraseGender : unsigned char { None, Masculine, Feminine, Neuter };

struct PhraseNoun {
  std::string_view phrase;
  PhraseGender gender;
};
inline constexpr std::array<PhraseNoun, 6> kPhraseNouns = {{
    {"точка", PhraseGender::Feminine},
    {"запятая", PhraseGender::Feminine},
    {"абзац", PhraseGender::Masculine},
    {"вопросительный знак", PhraseGender::Masculine},
    {"двоеточие", PhraseGender::Neuter},
    {"тире", PhraseGender::Neuter},
}};

// Nominative forms that agree with a noun of each gender. The neuter list
// leaves out "это" and "то" (pronouns as often: "Запомни это: ...") and the
// ordinals ("Первое: ...", a list item).
inline constexpr std::array<std::string_view, 29> kMasculineModifiers = {
    "один",  "мой",   "твой",    "свой",     "наш",    "ваш",     "этот",     "тот",
    "каждый", "любой",  "весь",     "первый", "второй",  "третий",   "четвёртый",
    "четвертый", "пятый", "шестой", "седьмой", "восьмой", "девятый", "десятый",
    "последний", "следующий", "предыдущий", "такой", "какой", "который", "чей"};
inline constexpr std::array<std::string_view, 29> kFeminineModifiers = {
    "одна",   "моя",    "твоя",    "своя",     "наша",   "ваша",    "эта",      "та",
    "каждая", "любая",   "вся",      "первая", "вторая",  "третья",   "четвёртая",
    "четвертая", "пятая", "шестая", "седьмая", "восьмая", "девятая", "десятая",
    "последняя", "следующая", "предыдущая", "такая", "какая", "которая", "чья"};
inline constexpr std::array<std::string_view, 19> kNeuterModifiers = {
    "одно",   "моё",    "мое",    "твоё",      "твое",      "своё",       "свое",  "наше",
    "ваше",   "каждое", "любое",     "последнее", "следующее", "предыдущее", "такое",
    "какое",  "которое", "чьё",      "чье"};

// Possessives with one form for every gender. They are object pronouns as
// well ("Сохрани его точка" is "Сохрани его."), so they make a phrase
// theirs only where the clause goes on after it ("Его абзац надо
// сократить").
inline constexpr std::array<std::string_view, 4> kInvariablePossessives = {"его", "её", "ее",
                                                                          "их"};

// Fixed expressions: the word before a phrase or the words after it that
// make it a word.
struct FixedExpression {
  std::string_view before;  // one word, or empty
  std::string_view phrase;
  std::string_view after;  // one or two words, or empty
};
inline constexpr std::array<FixedExpression, 28> kFixedExpressions = {{
    {"", "точка", "зрения"},      {"", "точка", "отсчёта"},   {"", "точка", "отсчета"},
    {"", "точка", "невозврата"},  {"", "точка", "доступа"},   {"", "точка", "сбора"},
    {"", "точка", "кипения"},     {"", "точка", "опоры"},     {"", "точка", "входа"},
    {"", "точка", "останова"},    {"", "точка", "плавления"}, {"", "точка", "замерзания"},
    {"", "точка", "роста"},       {"", "точка", "с запятой"}, {"плавающая", "запятая", ""},
    {"отправная", "точка", ""},   {"исходная", "точка", ""},  {"конечная", "точка", ""},
    {"начальная", "точка", ""},   {"торговая", "точка", ""},  {"горячая", "точка", ""},
    {"болевая", "точка", ""},     {"высшая", "точка", ""},    {"контрольная", "точка", ""},
    {"", "colon", "cancer"},      {"em", "dash", ""},         {"en", "dash", ""},
    {"mad", "dash", ""},
}};

// Words that offer an alternative to a phrase in a question, and the
// names of marks and breaks that make it one about marks: «Точка или
// запятая?» and "Dash or hyphen?" ask about both.
inline constexpr std::array<std::string_view, 3> kAlternatives = {"или", "либо", "or"};
inline constexpr std::array<std::string_view, 44> kMarkNames = {
    "точка",     "точку",        "запятая",        "запятую",         "двоеточие",
    "тире",      "дефис",        "абзац",          "пробел",          "кавычки",
    "скобка",    "скобку",       "скобки",         "многоточие",      "точка с запятой",
    "точку с запятой", "вопросительный знак", "восклицательный знак", "с новой строки",
    "новая строка", "новую строку", "перенос строки", "dash",        "colon",
    "hyphen",    "comma",        "period",         "full stop",       "semicolon",
    "question mark", "exclamation mark", "new line", "new paragraph", "space",
    "ellipsis",  "bracket",      "brackets",       "quote",           "quotes",
    "a dash",    "a colon",      "a hyphen",       "a comma",         "a period"};

// Interjections and fillers that may open the sentence of a spoken
// command without being part of what it acts on ("Ой, зачеркни последнее
// предложение.", "Actually, scratch that."), also doubled with a hyphen
// ("Нет-нет,", "Oh-oh,").
inline constexpr std::array<std::string_view, 63> kInterjections = {
    "ой",      "ох",    "ах",       "ай",      "эх",     "упс",      "блин",    "стоп",
    "нет",     "так",   "ну",       "вот",     "хм",     "ээ",       "мм",      "ммм",
    "типа",    "короче", "в общем", "как бы",  "извини", "извините", "ладно",   "погоди",
    "подожди", "чёрт",  "черт",     "oh",      "oops",   "ah",       "actually", "wait",
    "no",      "nope",  "sorry",    "hmm",     "hm",     "well",     "okay",    "ok",
    "damn",    "um",    "uh",       "uhh",     "uh-oh",  "like",     "you know", "sort of",
    "kinda",   "so",    "please",   "пожалуйста", "да",  "эй",      "слушай",  "ugh",
    "whoops",  "my bad", "yes",     "yeah",    "hey",    "listen",   "shoot"};

// Whether the phrase `phrase` (lower case) found at [start, end) of `text`
// is a word of the sentence there: after a word that forms one noun group
// with it, or opening a fixed expression.
bool reads_as_words(std::string_view text, std::size_t start, std::size_t end,
                    std::string_view phrase);

// Whether the phrase found at [start, end) of `text` is only mentioned: part
// of a token, the whole content of quotes or brackets, or (when
// `inserts_question_mark` is false) asked about.
bool is_mentioned(std::string_view text, std::size_t start, std::size_t end,
                  bool inserts_question_mark);

// Whether nothing more of the clause follows `end` and it is not asked: the
// end of the text or of the line, a comma, a dash, a clause mark, "." "!"
// or "…", or a closing quote or bracket. A "?" after the phrase makes it
// part of a question ("Did the cat scratch that?").
bool ends_its_clause(std::string_view text, std::size_t end);


// Whether [from, to) holds nothing but interjections and fillers from
// kInterjections, with their marks.
bool only_interjections(std::string_view text, std::size_t from, std::size_t to);

}  // namespace orlisk
