// The text stages of a dictation on text as a modern recogniser writes it
// (capitals, its own commas and full stops, digits): the artefact filter
// every recogniser applies, the spoken commands,
// the post-processor with the default switches and the demo dictionary, and
// the default profile's trailing period, in the engine's order.
#include "app/postprocess/postprocessor.h"
#include "core/postprocess.h"
#include "core/transcript_filter.h"
#include "core/voice_commands.h"

#include <gtest/gtest.h>

#include <span>

namespace orlisk {
namespace {

// The dictionary a new database is seeded with.
const std::vector<ReplacementPair> kDemoPairs = {
    {"орлиск", "Орлиск"}, {"телеграм", "Telegram"}, {"гитхаб", "GitHub"},
    {"ютуб", "YouTube"},  {"вью", "Vue"}};

std::string clean(std::string_view recognised, bool manual_punctuation) {
  static const auto table = voice_command_table();
  // Every recogniser hands on its text through the artefact filter.
  VoiceCommandResult commanded =
      apply_voice_commands(filter_transcript(recognised), table, manual_punctuation);
  Postprocessor pp;
  pp.set_switches({.remove_fillers = true, .auto_capitalize = true, .restore_yo = true});
  pp.set_dictionary(ReplacementDictionary::build(kDemoPairs));
  return with_trailing_period(pp.postprocess_text(commanded.text));
}

// A recognised text, whether spoken punctuation is on, and what is pasted.
struct Case {
  std::string in;
  bool manual;
  std::string out;
};

void expect_cleaned(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + (c.manual ? " [spoken punctuation]" : ""));
    EXPECT_EQ(clean(c.in, c.manual), c.out);
  }
}

// Everyday dictation, written the way the recogniser writes it, must come
// through every rule as it was said, with spoken punctuation on or off.
TEST(RecogniserText, OrdinarySentencesComeThroughUnchanged) {
  const char* sentences[] = {
      // Russian.
      "Привет, как дела?",
      "Встретимся завтра в 10:30 у входа.",
      "Отправь мне файл report_2024.pdf до пятницы.",
      "Сумма к оплате — 1 250 рублей.",
      "Версия 2.3.1 уже вышла.",
      "Напиши в общем чате, что я опоздаю.",
      "Какого типа этот файл?",
      "Объяви переменную типа string.",
      "Сделай текст короче.",
      "Сделай короче, пожалуйста.",
      "Текст стал короче, но не намного.",
      "Как бы ты поступил на моём месте?",
      "Я не знаю, как бы это сказать.",
      "Толщина листа 5 мм.",
      "Отступ слева 20 мм, справа 15 мм.",
      "Ну и погода!",
      "Ну что, пошли?",
      "Он как бы невзначай ушёл.",
      "Мы обсуждали это в общем и целом.",
      "В общем-то, всё понятно.",
      "Короче говоря, всё хорошо.",
      "Это типа шутка такая.",
      "Это моя точка зрения.",
      "С моей точки зрения, это ошибка.",
      "Перепиши первый абзац, он длинный.",
      "Каждый абзац начинается с отступа.",
      "Следующий абзац про деньги.",
      "Эта точка на карте — наш дом.",
      "Точка отсчёта — понедельник.",
      "Здесь нужна точка с запятой.",
      "Это точка невозврата.",
      "Точка доступа не отвечает.",
      "Точка сбора у главного входа.",
      "Эта запятая лишняя.",
      "Этот вопросительный знак лишний.",
      "Моё двоеточие стоит не там.",
      "Ночью была вьюга.",
      "Пришла телеграмма от бабушки.",
      "Я отправил телеграмму утром.",
      "Телеграммы больше никто не шлёт.",
      "Он ушёл домой.",
      "Мы купили хлеб, молоко и т. д.",
      "Приду позже, т. е. завтра.",
      "Купи фрукты, напр. яблоко.",
      "Купил ручки, тетради и др. книги.",
      "Адрес: ул. Ленина, д. 5, кв. 12.",
      "В 2020 г. всё изменилось.",
      "Ты знаешь, где ключи?",
      "Позвони маме в 18:00.",
      "Температура воды 100 градусов.",
      "Сайт example.com не открывается.",
      "Напиши на ivan@example.ru.",
      "Он сказал, что придёт.",
      "Где ты был вчера вечером?",
      "Спасибо за помощь!",
      "Спасибо за просмотр, друзья.",
      "Мне нужно 2,5 кг муки.",
      "Встреча перенесена на 15 марта.",
      "Я живу на 3-м этаже.",
      "Звони, если что.",
      "Первое правило — не паниковать.",
      "Вставь сюда ссылку.",
      "Ёлка стоит в углу.",
      "Я ещё не решил.",
      "Всё будет хорошо.",
      "Даже не знаю…",
      "Он спросил: «Ты придёшь?»",
      "Скачай новую версию iOS.",
      "Посмотри видео на YouTube.",
      "Перезагрузи роутер, пожалуйста.",
      "Это был лучший день в моей жизни!",
      "Купи 3 литра молока и 10 яиц.",
      "Зачеркни последнее предложение и перепиши его.",
      "Он вставил сниппет в код.",
      // English.
      "Do you know where the keys are?",
      "I would like to go home.",
      "It looks like rain today.",
      "What sort of car is it?",
      "I kinda like it.",
      "I like jazz.",
      "If you know the answer, tell me.",
      "Like I said, it's fine.",
      "You know what? Let's go.",
      "I sort of agree.",
      "They were like, wow.",
      "I really need to scratch that itch.",
      "Let me add a new line of products.",
      "Our new line of shoes sells well.",
      "There is a question mark over his future.",
      "That question mark is confusing.",
      "Put the question mark at the end.",
      "He was treated for colon cancer.",
      "This colon is wrong.",
      "Add a dash of salt.",
      "I have to dash.",
      "Every new line needs a tab.",
      "The new paragraph looks better.",
      "Let's meet at 3 p.m. tomorrow.",
      "Call me at 10 a.m. sharp.",
      "The U.S. government said no.",
      "Buy some fruit, e.g. apples.",
      "Mr. Smith will call you.",
      "My new iPhone is great.",
      "The file is called report_v2.txt.",
      "Version 1.2.3 is out.",
      "Send $25 to Bob.",
      "Meet me at 5:30.",
      "We sold 1,000 units in Q3.",
      "Email me at john@example.com.",
      "Thanks for watching the kids yesterday.",
      "She said, \"I'll be there at five.\"",
      "What time is it?",
      "Wait…",
      "We need to talk about it.",
      "It's a great day!",
  };
  for (const char* s : sentences) {
    for (bool manual : {false, true}) {
      SCOPED_TRACE(std::string(s) + (manual ? " [spoken punctuation]" : ""));
      EXPECT_EQ(clean(s, manual), s);
    }
  }
}

// The faulty classes end to end: what the user said is what is pasted.
TEST(RecogniserText, FillersAndCommandsAsTheUserMeantThem) {
  const Case cases[] = {
      {"Он, типа, не придёт.", false, "Он не придёт."},
      {"Ну, это, типа, нормально.", false, "Это нормально."},
      {"Короче, я опоздаю.", false, "Я опоздаю."},
      {"Я думаю, ну, что он прав.", false, "Я думаю, что он прав."},
      {"Um, I think, uh, we should go.", false, "I think we should go."},
      {"Do you like, uh, jazz?", false, "Do you like jazz?"},
      {"It's like, you know, really hard.", false, "It's really hard."},
      {"You know, I never liked it.", false, "I never liked it."},
      {"Привет запятая как дела вопросительный знак", true, "Привет, как дела?"},
      {"первая строка с новой строки вторая", false, "Первая строка\nвторая."},
      {"Первое точка второе точка", true, "Первое. Второе."},
      {"Let's meet at five. Actually, scratch that. Let's meet at six.", false,
       "Let's meet at six."},
      {"Встретимся в пять. Ой, зачеркни последнее предложение. Встретимся в шесть.", false,
       "Встретимся в шесть."},
      {"гитхаб это тест абзац второй", false, "GitHub это тест\n\nвторой."},
      {"Я был на гитхабе вчера.", false, "Я был на GitHubе вчера."},
      {"let's meet at 3 p.m. tomorrow", false, "Let's meet at 3 p.m. tomorrow."},
      {"iPhone сломался", false, "iPhone сломался."},
      // A phrase inside a token, asked about or quoted is the user's word.
      {"Open dash.txt please.", true, "Open dash.txt please."},
      {"Open dash.txt please точка", true, "Open dash.txt please."},
      {"The repo is github.com/plotly/dash.", true, "The repo is github.com/plotly/dash."},
      {"Write to @dash_dev", true, "Write to @dash_dev."},
      {"Какая точка?", true, "Какая точка?"},
      {"Где здесь запятая?", true, "Где здесь запятая?"},
      {"The word \"dash\" is short.", true, "The word \"dash\" is short."},
      {"Слово «точка» короткое.", true, "Слово «точка» короткое."},
      // Numbers joined by a spoken point, and their units.
      {"IP адрес 192 точка 168 точка 1 точка 1", true, "IP адрес 192.168.1.1."},
      {"3 запятая 5 литра", true, "3,5 литра."},
      {"сверло на восемь мм", false, "Сверло на восемь мм."},
      // Abbreviations of units, money and references.
      {"Цена 300 р. наличными.", false, "Цена 300 р. наличными."},
      {"See fig. 2 for details.", false, "See fig. 2 for details."},
      {"See no. 42 in the list.", false, "See no. 42 in the list."},
      {"I said no. it is late.", false, "I said no. It is late."},
  };
  expect_cleaned(cases);
}

// Possessives of every gender and "один" before a phrase, sound
// descriptions in brackets, and abbreviated weekdays and months, from the
// recogniser to the paste with the default switches; a guard row per class
// where the command must still act or the capital still come.
TEST(RecogniserText, PossessivesSoundsAndDatesAsTheUserMeantThem) {
  const Case cases[] = {
      {"Их абзац слишком длинный.", false, "Их абзац слишком длинный."},
      {"Его абзац надо сократить.", false, "Его абзац надо сократить."},
      {"Напиши ещё один абзац.", false, "Напиши ещё один абзац."},
      {"Его запятая стоит не там.", true, "Его запятая стоит не там."},
      {"Their new paragraph is fine.", false, "Their new paragraph is fine."},
      {"Я люблю её точка", true, "Я люблю её."},
      {"Отправь их. Абзац. Потом закрой.", false, "Отправь их.\n\nПотом закрой."},
      {"[Music playing] Привет", false, "Привет."},
      {"(upbeat music)", false, ""},
      {"[MUSIC PLAYING]", true, ""},
      {"(soft music) See you soon.", false, "See you soon."},
      {"(музыка)", false, ""},
      {"Включи музыку", false, "Включи музыку."},
      {"I love music.", false, "I love music."},
      {"Занятия по вт. и чт. в 17:00.", false, "Занятия по вт. и чт. в 17:00."},
      {"Письмо от 1 янв. пришло только сейчас.", false,
       "Письмо от 1 янв. пришло только сейчас."},
      {"The office is closed Mon. through Wed. this week.", false,
       "The office is closed Mon. through Wed. this week."},
      {"Встреча во вт. Потом обед", false, "Встреча во вт. Потом обед."},
      {"We sat in the sun точка then we left", true, "We sat in the sun. Then we left."},
  };
  expect_cleaned(cases);
}

}  // namespace
}  // namespace orlisk
