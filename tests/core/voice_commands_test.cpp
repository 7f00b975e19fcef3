#include "core/voice_commands.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

struct Case {
  std::string in;
  bool manual_punctuation;
  std::string text;
  std::optional<std::string> snippet = std::nullopt;
};

void check(const std::vector<Case>& cases) {
  const auto table = voice_command_table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + (c.manual_punctuation ? " [manual]" : ""));
    VoiceCommandResult r = apply_voice_commands(c.in, table, c.manual_punctuation);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.snippet, c.snippet);
  }
}

TEST(VoiceCommands, SpokenPunctuationAttachesToTheWordBefore) {
  check({
      {"", true, ""},
      {"привет запятая как дела", true, "привет, как дела"},
      {"привет запятая как дела", false, "привет запятая как дела"},
      // Every occurrence is replaced, not only the first.
      {"раз запятая два запятая три", true, "раз, два, три"},
      {"Запятая", true, ","},
      {"раз точка два точка", true, "раз. два."},
      {"что это вопросительный знак", true, "что это?"},
      {"итак двоеточие план", true, "итак: план"},
      {"привет   запятая\tкак", true, "привет, как"},
      {"what question mark yes colon no", true, "what? yes: no"},
      {"раз тире два", true, "раз — два"},  // the dash keeps its spaces
      {"раз тире два тире три", true, "раз — два — три"},
      {"с точками и new lines", true, "с точками и new lines"},
      {"dashboard точками", true, "dashboard точками"},
  });
}

TEST(VoiceCommands, LineBreaks) {
  check({
      {"первая строка с новой строки вторая", false, "первая строка\nвторая"},
      {"раз абзац два", false, "раз\n\nдва"},
      // (x, y, z rather than a, b, c: "a new line" is the user's words.)
      {"x new line y New Line z", false, "x\ny\nz"},
      {"new paragraph текст", false, "текст"},  // a blank first line is trimmed away
      {"  раз   два  ", false, "раз два"},
  });
}

TEST(VoiceCommands, AllCapsAndSnippets) {
  check({
      {"Заголовок всё заглавными: важное сообщение", false, "Заголовок : ВАЖНОЕ СООБЩЕНИЕ"},
      {"всё заглавными привет", false, "всё заглавными привет"},
      {"все заглавными: привет", false, "все заглавными: привет"},
      {"всё заглавными:   ", false, "всё заглавными:"},
      {"x all caps note: straße", false, "x note: STRASSE"},
      {"вставь сниппет подпись", false, "", "подпись"},
      {"Добрый день. Вставь сниппет адрес.", false, "Добрый день.", "адрес."},
      {"вставь сниппет", false, "вставь сниппет"},
      {"insert snippet x insert snippet y", false, "insert snippet x", "y"},
  });
}

// Recognisers capitalise and punctuate what they hear, command phrases
// included; the sentence the words before the phrase belong to goes (the
// sentence before when the phrase starts its own), and what was said after
// the phrase stays.
TEST(VoiceCommands, DeleteLastSentence) {
  check({
      {"Первое. Второе, зачеркни последнее предложение.", false, "Первое."},
      {"Первое. Второе. Зачеркни последнее предложение.", false, "Первое."},
      {"Первое. Второе. Зачеркни последнее предложение. Третье.", false, "Первое. Третье."},
      {"Раз. Два, зачеркни последнее предложение. Три", false, "Раз. Три"},
      {"Раз. Два. Зачеркни последнее предложение. Три", false, "Раз. Три"},
      {"Hello. Second, scratch that. Third", false, "Hello. Third"},
      {"Hello. Second. Scratch that! Third.", false, "Hello. Third."},
      {"scratch that", false, ""},
      {"Scratch that.", false, ""},
      {"Scratch that. Начнём заново.", false, "Начнём заново."},
      {"Первое. Второе зачеркни последнее предложение", false, "Первое."},
      {"Раз! Два? Три… четыре scratch that", false, "Раз! Два? Три…"},
      {"Один. «Два.» scratch that", false, "Один."},
      {"«Раз.» Два, scratch that", false, "«Раз.»"},
      {"Первое точка второе точка зачеркни последнее предложение", true, ""},
      {"Только одно. scratch that", false, ""},
      // Each occurrence, left to right.
      {"Раз. Два. Три. Scratch that. Scratch that. Четыре.", false, "Раз. Четыре."},
      {"Раз, scratch that, два. Три, scratch that. Четыре", false, "два. Четыре"},
      // A number or an abbreviation ends no sentence.
      {"Раз. Купили 3.5 литра, scratch that", false, "Раз."},
      {"Раз. Яблоки, груши и т. д. и т. п. зачеркни последнее предложение", false, "Раз."},
      {"Hello. I met Mr. Smith, scratch that. Bye", false, "Hello. Bye"},
      // Whole words only.
      {"Раз. Scratch thatch", false, "Раз. Scratch thatch"},
  });
}

TEST(VoiceCommands, PhrasesMatchWholeWordsInAnyCase) {
  check({
      {"Use small caps: title case", false, "Use small caps: title case"},
      {"Use all caps: title case", false, "Use : TITLE CASE"},
      {"Всё заглавными: важно", false, ": ВАЖНО"},
      {"Он вставь сниппеты не любит", false, "Он вставь сниппеты не любит"},
      {"Точка-в-точку совпало", true, "Точка-в-точку совпало"},
      {"Тире-то где", true, "Тире-то где"},
      {"Новая строка. New Line. Ещё", false, "Новая строка.\nЕщё"},
  });
}

// The marks the recogniser wrote around a spoken mark or break were its
// guess at what the command says outright.
TEST(VoiceCommands, RecogniserPunctuationAroundCommandsGoes) {
  check({
      {"Привет, запятая, как дела?", true, "Привет, как дела?"},
      {"Hello. New paragraph. World", false, "Hello.\n\nWorld"},
      {"вопрос вопросительный знак. Ответ", true, "вопрос? Ответ"},
      {"Что это, вопросительный знак?", true, "Что это?"},
      {"Итак. Двоеточие. План такой.", true, "Итак: План такой."},
      {"Раз, точка. Два", true, "Раз. Два"},
      {"Раз, тире, два", true, "Раз — два"},
      {"Раз. Тире. Два.", true, "Раз — Два."},
      {"Уважаемый Иван, с новой строки, добрый день.", false, "Уважаемый Иван,\nдобрый день."},
      {"Конец. Абзац.", false, "Конец."},
      // Without manual punctuation the mark phrases are words like others.
      {"Привет, запятая, как дела?", false, "Привет, запятая, как дела?"},
  });
}

// A phrase that is plainly part of the sentence stays: after a word that
// makes one noun group with it, opening a fixed expression, or (deleting
// phrases) with a word after it in its clause. Checked with spoken
// punctuation on and off.
TEST(VoiceCommands, PhrasesThatArePartOfTheSentenceStay) {
  const char* sentences[] = {
      "I really need to scratch that itch.",
      "Scratch that itch, please.",
      "Зачеркни последнее предложение и перепиши его.",
      "Let me add a new line of products.",
      "Our new line of shoes is out.",
      "Every new line starts with a tab.",
      "The new paragraph looks better.",
      "There is a question mark over his future.",
      "That question mark is confusing.",
      "Put the question mark at the end.",
      "He was treated for colon cancer.",
      "This colon is wrong.",
      "Add a dash of salt.",
      "I have to dash.",
      "My dash is too long.",
      "His colon was removed.",
      "Can you scratch that?",
      "I'll scratch that.",
      "We must dash.",
      "Use an em dash here.",
      "Плавающая запятая теряет точность.",
      "We need to insert snippet text here.",
      "Это моя точка зрения.",
      "Эта точка на карте — наш дом.",
      "Та точка была ближе.",
      "Точка отсчёта — понедельник.",
      "Точка отсчета — понедельник.",
      "Это точка невозврата.",
      "Точка доступа не отвечает.",
      "Точка сбора у входа.",
      "Здесь нужна точка с запятой.",
      "Перепиши первый абзац, он длинный.",
      "Каждый абзац начинается с отступа.",
      "Следующий абзац про деньги.",
      "Этот абзац лишний.",
      "Эта запятая лишняя.",
      "Каждая запятая на месте.",
      "Этот вопросительный знак лишний.",
      "Моё двоеточие стоит не там.",
      "Каждое тире длинное.",
      "The new line of laptops is expensive.",
      "We launched our new line last week.",
      "Your question mark looks odd.",
      "Make a dash for the door.",
      "Salt and dash are both words here.",
      "Твой вопросительный знак потерялся.",
      "Прочитай третий абзац вслух.",
      "У каждого своя точка зрения.",
      // After a word that never ends a clause: a preposition or a conjunction.
      "Слово пишется через тире.",
      "Поставь пробел после тире.",
      "Вместо тире нужен дефис.",
      "Я не пойду, и точка.",
      // Fixed expressions with the word before.
      "Это наша отправная точка.",
      "Магазин — это торговая точка.",
      "Здесь горячая точка.",
      "We made a mad dash to the station.",
      // Verbs.
      "Let's dash home.",
      "Did the cat scratch that?",
      "Зачеркни последнее предложение?",
  };
  for (const char* s : sentences) {
    check({{s, false, s}, {s, true, s}});
  }
}

// Wherever the phrase may be a command it still acts, the examples of the
// rules included.
TEST(VoiceCommands, PhrasesThatMayBeCommandsStillAct) {
  check({
      {"первая строка с новой строки вторая", false, "первая строка\nвторая"},
      {"Первая строка, с новой строки, вторая.", false, "Первая строка,\nвторая."},
      {"раз абзац два", false, "раз\n\nдва"},
      {"Первое точка второе точка", true, "Первое. второе."},
      {"Первая точка вторая точка", true, "Первая точка вторая точка"},
      {"Привет запятая как дела вопросительный знак", true, "Привет, как дела?"},
      {"Что это вопросительный знак", true, "Что это?"},
      {"Первое двоеточие купить хлеб", true, "Первое: купить хлеб"},
      {"Это двоеточие список", true, "Это: список"},
      {"Он пришёл тире и ушёл", true, "Он пришёл — и ушёл"},
      {"Это конец точка", true, "Это конец."},
      {"Hello new line world", false, "Hello\nworld"},
      {"Dear team, new paragraph, thanks.", false, "Dear team,\n\nthanks."},
      {"What time is it question mark", true, "What time is it?"},
      {"Note colon buy milk", true, "Note: buy milk"},
      {"Wait dash what", true, "Wait — what"},
      {"How are you question mark", true, "How are you?"},
      {"Did you ask her question mark", true, "Did you ask her?"},
      {"Thank you new line Best regards", false, "Thank you\nBest regards"},
      // "to" may end a question; only before a verb does it make a word.
      {"Who are you talking to question mark", true, "Who are you talking to?"},
      {"Move it to new line please", false, "Move it to\nplease"},
      {"Where did you put it question mark", true, "Where did you put it?"},
      {"Сделай это тире сейчас", true, "Сделай это — сейчас"},
      {"Мой ответ двоеточие нет", true, "Мой ответ: нет"},
      {"Хлеб и молоко точка", true, "Хлеб и молоко."},
      {"Send the report today, scratch that.", false, ""},
      {"Oops, scratch that!", false, ""},
      {"Scratch that.", false, ""},
      {"Hello. Scratch that, let's start over.", false, "let's start over."},
      {"Hello. Scratch that — start over.", false, "start over."},
      {"Раз. Два, зачеркни последнее предложение", false, "Раз."},
      {"Заголовок всё заглавными: важное сообщение", false, "Заголовок : ВАЖНОЕ СООБЩЕНИЕ"},
      {"Добрый день. Вставь сниппет адрес.", false, "Добрый день.", "адрес."},
  });
}

// "его", "её" and "их" have one form for every gender, and "один" agrees
// like any modifier: before a phrase whose clause goes on they make it their
// noun. At the end of a clause "его", "её" and "их" are as often object
// pronouns ("Я люблю её точка"), so there the command acts.
TEST(VoiceCommands, APossessiveOfEveryGenderOrOneMakesThePhraseAWord) {
  const char* sentences[] = {
      "Их абзац слишком длинный.",
      "Его абзац надо сократить.",
      "Её абзац лучше.",
      "Ее абзац лучше.",
      "Напиши ещё один абзац.",
      "Один абзац про деньги, другой про сроки.",
      "Его запятая стоит не там.",
      "Их точка стоит в конце строки.",
      "Её вопросительный знак лишний.",
      "Его двоеточие лишнее.",
      "Их тире длиннее нашего.",
      "Осталась одна запятая.",
      "Поставь ещё одно тире.",
      "His new paragraph is short.",
  };
  for (const char* s : sentences) check({{s, false, s}, {s, true, s}});
  check({
      {"Я люблю её точка", true, "Я люблю её."},
      {"Я видел её, точка, потом ушёл", true, "Я видел её. потом ушёл"},
      {"Это её запятая", true, "Это её,"},
      {"Отправь их абзац", false, "Отправь их"},
      {"Я видел его. Абзац. Потом ушёл.", false, "Я видел его.\n\nПотом ушёл."},
      {"Я пришёл один точка", true, "Я пришёл один."},
      {"Их было трое запятая один ушёл", true, "Их было трое, один ушёл"},
  });
}

// Interjections or fillers before the deleting phrase make no sentence of
// their own words: the sentence before goes.
TEST(VoiceCommands, DeleteLastSentenceAfterAnInterjection) {
  check({
      {"Встретимся в пять. Ой, зачеркни последнее предложение. Встретимся в шесть.", false,
       "Встретимся в шесть."},
      {"Let's meet at five. Actually, scratch that. Let's meet at six.", false,
       "Let's meet at six."},
      {"Раз. Два. Ой, блин, зачеркни последнее предложение. Три.", false, "Раз. Три."},
      {"Купи хлеб. Нет, нет, зачеркни последнее предложение.", false, ""},
      {"Раз. Два. Ну, в общем, зачеркни последнее предложение.", false, "Раз."},
      {"First point. Second point. Oops, scratch that!", false, "First point."},
      {"One. Two. Oh wait, scratch that. Three.", false, "One. Three."},
      {"One. Two. Um, you know, scratch that.", false, "One."},
      {"Hello there. Please scratch that.", false, ""},
      // Words of the user's own before the phrase: their sentence goes.
      {"Раз. Два, ой, зачеркни последнее предложение.", false, "Раз."},
      {"One. Two, sorry, scratch that. Three.", false, "One. Three."},
      // Doubled interjections, and a few more of them.
      {"Первое. Второе. Нет-нет, зачеркни последнее предложение.", false, "Первое."},
      {"Раз. Два. Ой-ой-ой, зачеркни последнее предложение.", false, "Раз."},
      {"Раз. Два. Ах да, зачеркни последнее предложение.", false, "Раз."},
      {"Раз. Два. Слушай, зачеркни последнее предложение.", false, "Раз."},
      {"It costs 10 dollars. Whoops, scratch that. It costs 12 dollars.", false,
       "It costs 12 dollars."},
      {"Take the bus. Oh, my bad, scratch that. Take the train.", false, "Take the train."},
      {"One. Two. Ugh, scratch that.", false, "One."},
      // A doubled word that is no interjection is the user's own.
      {"Раз. Два. Как-как, зачеркни последнее предложение.", false, "Раз. Два."},
  });
}

// Each sentence comes back as it was, with spoken punctuation on and off.
void check_kept(std::initializer_list<const char*> sentences) {
  for (const char* s : sentences) check({{s, false, s}, {s, true, s}});
}

// A phrase joined without a blank to more of a file name, a path, an
// address, a handle or an identifier is part of that token.
TEST(VoiceCommands, APhraseInsideATokenIsTheUsersWord) {
  check_kept({
      "Open dash.txt please.",
      "The repo is github.com/plotly/dash.",
      "Write to @dash_dev",
      "see wiki/Colon",
      "dash_board.py",
      "The file is dash.txt.",
      "Files dash.txt, colon.md and question mark.txt are ready.",
      "Сохрани в dash_board.py и закрой.",
      "Сайт точка.рф и сайт тире.ру открыты.",
      "Путь ~/dash/notes.txt на месте.",
      "Скрытая папка ~/.colon лежит там.",
      "Файл C:\\Users\\colon\\report.docx пропал.",
      "Адрес http://localhost:8080/dash не отвечает.",
      "Сервер colon:8080 не отвечает.",
      "Пиши на dash@example.com завтра.",
      "Мой ник @тире_42 в чате.",
      "Тег #точка в посте.",
      "Флаг --dash включает режим, опция -colon лишняя.",
      "echo $dash",
      "Запусти ./dash сейчас.",
      "Открой абзац.md и new line.txt.",
      "Картинка scratch that.png пропала.",
      "Dash's colour is blue.",
      "Сайт dash.plotly.com и папка /точка/запятая/ на месте.",
      "Спроси ?dash=1 в адресе.",
      "Ключ key=dash в конфиге.",
  });
  // The command said beside the token still acts; a mark followed by a
  // blank or the end of the text is the sentence's own.
  check({
      {"Open dash.txt please точка", true, "Open dash.txt please."},
      {"Привет точка", true, "Привет."},
      {"Привет, точка.", true, "Привет."},
      {"Файл dash.txt тире готов", true, "Файл dash.txt — готов"},
      {"Write to @dash_dev запятая please", true, "Write to @dash_dev, please"},
      {"see wiki/Colon colon the page", true, "see wiki/Colon: the page"},
      {"Путь ~/dash двоеточие готово", true, "Путь ~/dash: готово"},
      {"Адрес github.com/plotly/dash точка Сайт точка.рф тоже", true,
       "Адрес github.com/plotly/dash. Сайт точка.рф тоже"},
      {"Wait dash what.", true, "Wait — what."},
      {"Save notes.txt. Scratch that. Save dash.txt.", false, "Save dash.txt."},
      {"Файл new line.txt с новой строки готово", false, "Файл new line.txt\nготово"},
  });
  check_kept({"I have to dash."});
}

// A phrase followed right away by the recogniser's "?", or by another mark
// offered as its alternative, is the word asked about; the question-mark
// phrase itself still acts.
TEST(VoiceCommands, APhraseAskedAboutIsTheUsersWord) {
  check_kept({
      "Какая точка?",
      "Где здесь запятая?",
      "Нужно тире?",
      "Тут двоеточие?",
      "Это абзац?",
      "Новый абзац?",
      "Начать с новой строки?",
      "Зачеркни последнее предложение?",
      "Is that a colon?",
      "Where is the dash?",
      "Is this a new line?",
      "New paragraph?",
      "Can you scratch that?",
      "All caps?",
      "Точка или запятая?",
      "Что лучше, точка или запятая?",
      "Dash or a hyphen?",
      "Тут точка или точка с запятой?",
      "Dash or colon?",
      "Тире либо двоеточие?",
      // An interrogative word that makes one noun group with the phrase.
      "Какое тире нужно здесь?",
      "Какая запятая лишняя, первая?",
      "Который абзац убрать?",
      "Which dash do you mean?",
  });
  check({
      {"Что это, вопросительный знак?", true, "Что это?"},
      {"Как дела question mark?", true, "Как дела?"},
      {"Привет запятая как дела?", true, "Привет, как дела?"},
      {"Нужна точка? Да точка", true, "Нужна точка? Да."},
      {"Какая точка? Конец точка", true, "Какая точка? Конец."},
      {"Is that a colon? Yes colon it is", true, "Is that a colon? Yes: it is"},
      {"Где тире? Вот тире здесь", true, "Где тире? Вот — здесь"},
      {"Тут абзац? Да абзац дальше", false, "Тут абзац? Да\n\nдальше"},
      {"Привет точка Или пока.", true, "Привет. Или пока."},
      {"Ты придёшь запятая или нет?", true, "Ты придёшь, или нет?"},
  });
}

// A phrase that is the whole content of quotes or brackets is mentioned.
TEST(VoiceCommands, AQuotedPhraseIsTheUsersWord) {
  check_kept({
      "The word \"dash\" is short.",
      "Слово «точка» короткое.",
      "Слово „точка“ короткое.",
      "Слово „запятая” короче.",
      "Say 'colon' twice.",
      "The \u201Cdash\u201D key is here.",
      "The \u2018new line\u2019 key is here.",
      "Знак (тире) на клавише.",
      "See the [colon] tag and the {dash} field.",
      "Кавычки \u2039абзац\u203A и \u201Aточка\u2018 тоже.",
      "The words \"dash,\" \"colon,\" and \"question mark\" are short.",
      "Он сказал: «Точка.»",
      "\"Scratch that\" is a phrase.",
      "Фраза «зачеркни последнее предложение» длинная.",
      "Слово «всё заглавными»: это команда.",
  });
  check({
      {"Слово «точка» короткое точка", true, "Слово «точка» короткое."},
      {"He said \"yes\" dash \"no\"", true, "He said \"yes\" — \"no\""},
      {"He said \"yes\" colon \"no\"", true, "He said \"yes\": \"no\""},
      {"Он сказал «да» тире «нет»", true, "Он сказал «да» — «нет»"},
      {"Это \"да\" точка", true, "Это \"да\"."},
      {"Скажи «привет запятая пока»", true, "Скажи «привет, пока»"},
      {"Раз. Слово «точка» короткое. Зачеркни последнее предложение.", false, "Раз."},
  });
}

// A spoken full stop or comma between two numbers written in digits joins
// them with no blank.
TEST(VoiceCommands, ASpokenPointBetweenNumbersJoinsThem) {
  check({
      {"IP адрес 192 точка 168 точка 1 точка 1", true, "IP адрес 192.168.1.1"},
      {"192 точка 168 точка 0 точка 1", true, "192.168.0.1"},
      {"3 запятая 5 литра", true, "3,5 литра"},
      {"2 запятая 5", true, "2,5"},
      {"версия 3 точка 10", true, "версия 3.10"},
      {"Версия 3. Точка. 10.", true, "Версия 3.10."},
      {"192, точка, 168, точка, 0, точка, 1.", true, "192.168.0.1."},
      {"Курс 92, запятая, 50 рублей", true, "Курс 92,50 рублей"},
      {"v2 точка 0 вышла", true, "v2.0 вышла"},
      {"Цена 1 250 точка 50", true, "Цена 1 250.50"},
      // Not between two numbers in digits: the mark attaches as ever.
      {"Купил 3 точка Потом ушёл", true, "Купил 3. Потом ушёл"},
      {"Их было 5 запятая а не 6", true, "Их было 5, а не 6"},
      {"Версия точка 10", true, "Версия. 10"},
      {"Три точка пять", true, "Три. пять"},
      // Without spoken punctuation the phrase is a word like others.
      {"3 запятая 5 литра", false, "3 запятая 5 литра"},
  });
}

// Where the target adds no punctuation (a terminal), a spoken mark takes
// the place of its phrase with the blanks that were said around it: "git
// add ." is another command than "git add.". The recogniser's own marks
// around the phrase still go, a point between numbers still joins them,
// and marks the user typed as a word of their own stay.
TEST(VoiceCommands, MarksSaidAsTheyStandWhereNoPunctuationIsAdded) {
  struct AsSaid {
    std::string in;
    std::string as_said;
    std::optional<std::string> prose;  // the same text in prose, where it says more
  };
  const AsSaid cases[] = {
      {"git add точка", "git add .", "git add."},
      {"git add, точка", "git add .", "git add."},
      {"ls точка точка", "ls . .", std::nullopt},
      {"cd ~/projects запятая ls", "cd ~/projects , ls", "cd ~/projects, ls"},
      {"echo hi двоеточие", "echo hi :", "echo hi:"},
      {"ls тире la", "ls — la", "ls — la"},
      {"cd .. точка", "cd .. .", std::nullopt},
      {"точка", ".", "."},
      {"ping 192 точка 168 точка 1 точка 1", "ping 192.168.1.1", "ping 192.168.1.1"},
      {"что это вопросительный знак", "что это ?", "что это?"},
      {"привет запятая мир", "привет , мир", "привет, мир"},
  };
  const auto table = voice_command_table();
  for (const AsSaid& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(apply_voice_commands(c.in, table, true, MarkSpacing::AsSaid).text, c.as_said);
    if (c.prose) {
      EXPECT_EQ(apply_voice_commands(c.in, table, true, MarkSpacing::Prose).text, *c.prose);
    }
    EXPECT_EQ(apply_voice_commands(c.in, table, false, MarkSpacing::AsSaid).text, c.in);
  }
}

// Lower-casing changes the byte length of İ (2 -> 3 bytes); positions found
// in the lower-cased copy must still cut the original on whole characters.
TEST(VoiceCommands, PositionsSurviveLengthChangingCase) {
  check({
      {"İİ запятая İ", true, "İİ, İ"},
      {"İSTANBUL тире ẞ запятая ß", true, "İSTANBUL — ẞ, ß"},
      {"İ всё заглавными: i̇ ẞ", false, "İ : I\xCC\x87 ẞ"},
      {"ẞİ. İİ scratch that", false, "ẞİ."},
      {"İ вставь сниппет İmza", false, "İ", "İmza"},
      // Σ lower-cases by its neighbours; edits next to it must not reuse a
      // stale lower-cased copy.
      {"ΟΔΟΣ запятая ΟΔΟΣ тире ΟΔΟΣ точка", true, "ΟΔΟΣ, ΟΔΟΣ — ΟΔΟΣ."},
      {"Раз ТОЧКА два Запятая три с новой строки ЧЕТЫРЕ", true, "Раз. два, три\nЧЕТЫРЕ"},
  });
  EXPECT_EQ(find_phrase_matches("aİb", "i"), std::vector<PhraseMatch>{});
  EXPECT_EQ(find_phrase_matches("aİb", "İ"), (std::vector<PhraseMatch>{{1, 3}}));
  EXPECT_EQ(find_phrase_matches("aİb", "i\xCC\x87"), (std::vector<PhraseMatch>{{1, 3}}));
}

TEST(FindPhraseMatches, OverlappingAndWithoutBoundaries) {
  EXPECT_EQ(find_phrase_matches("аааа", "аа"),
            (std::vector<PhraseMatch>{{0, 4}, {2, 6}, {4, 8}}));
  EXPECT_EQ(find_phrase_matches("My Dashboard", "DASH"), (std::vector<PhraseMatch>{{3, 7}}));
  EXPECT_TRUE(find_phrase_matches("text", "").empty());
}

TEST(ReplacePhrase, ReplacesEveryStandaloneOccurrence) {
  EXPECT_EQ(test_replace_phrase("dash dashboard Dash", "dash", "-"), "- dashboard -");
  EXPECT_EQ(test_replace_phrase("dash-board, dash.", "dash", "-"), "dash-board, -.");
  EXPECT_EQ(test_replace_phrase("none here", "dash", "-"), "none here");
}

TEST(VoiceCommandTable, OrderAndPhrases) {
  auto t = voice_command_table();
  ASSERT_EQ(t.size(), 10u);
  EXPECT_EQ(t[6].insert, "\u2014");
  EXPECT_EQ(t[8].phrases.front(), "всё заглавными");
}

TEST(VoiceCommands, OutputStaysValidUtf8) {
  const auto table = voice_command_table();
  const char* inputs[] = {"ẞ запятая İ точка", "\u2028запятая\u2029", "İ\u0307 тире",
                          "всё заглавными: ΣΑΣ", "\u00A0точка\u00A0"};
  for (const char* in : inputs) {
    SCOPED_TRACE(in);
    EXPECT_TRUE(unicode::is_valid_utf8(apply_voice_commands(in, table, true).text));
  }
}

}  // namespace
}  // namespace orlisk
