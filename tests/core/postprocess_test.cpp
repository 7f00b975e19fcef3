#include "core/postprocess.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

// The engine's filler list.
constexpr std::array<std::string_view, 15> kFillers = {
    "ээ", "мм", "ммм", "ну", "типа", "короче", "как бы", "в общем",
    "um", "uh", "uhh", "like", "you know", "kinda", "sort of"};

struct Case {
  std::string in, out;
};

TEST(RemoveFillers, DropsFillerWordsAndPhrases) {
  const Case cases[] = {
      // Both commas that set "типа" off go with it.
      {"Ну, это, типа, нормально.", "это нормально."},
      // The commas that set a removed filler off go with it.
      {"Ну, в общем, да", "да"},
      {"Это был, в общем, хороший день", "Это был хороший день"},
      {"В общем, всё хорошо.", "всё хорошо."},
      {"Да, в общем.", "Да."},
      {"Всё хорошо, в общем.", "Всё хорошо."},
      {"Ты придёшь, ну?", "Ты придёшь?"},
      {"Это хорошо, типа.", "Это хорошо."},
      {"So, you know, it works, sort of.", "So, it works."},
      // Joined by a hyphen it is one word, no filler.
      {"В общем-то всё хорошо", "В общем-то всё хорошо"},
      {"Кое-как бы сделал", "Кое-как бы сделал"},
      {"Как бы, да, это так", "да, это так"},
      {"как быстро", "как быстро"},
      {"никак бы", "никак бы"},
      {"никак бы, как бы, так", "никак бы так"},  // search goes on past a rejected hit
      // "like" is a filler only where commas set it off.
      {"Like, I think it works…", "I think it works…"},
      {"It was, like, great.", "It was great."},
      {"Done. Like, really done.", "Done. really done."},
      {"I would like to go.", "I would like to go."},
      {"It looks like rain, like I said.", "It looks like rain, like I said."},
      {"I like it", "I like it"},
      {"They were like, wow", "They were like, wow"},
      // So is "sort of": "what sort of car" keeps it.
      {"What sort of car is it?", "What sort of car is it?"},
      {"I sort of agree.", "I sort of agree."},
      {"It was, sort of, fine.", "It was fine."},
      {"Sort of, yes.", "yes."},
      {"That sort of thing, sort of.", "That sort of thing."},
      // A lone comma that set a filler off goes with its space.
      {"Great. , like, wow", "Great. wow"},
      {"Да , ну?", "Да?"},
      {", ну.", ""},
      {"нууу", "нууу"},
      {"ммм... да", "да"},
      {"раз\nдва", "раз два"},
      {"You Know, ok", "ok"},
      {"— ну —", ""},
      {"— —", "— —"},  // a lone mark is never a filler
      {"", ""},
      // İ lower-cases to two characters; a hit inside it is no occurrence.
      {"İ, в общем, ẞ", "İ ẞ"},
      {"xİ, you know", "xİ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remove_fillers(c.in, kFillers), c.out);
  }
}

// Most fillers are ordinary words too; inside a clause, without the
// recogniser's commas around them, they are the user's words.
TEST(RemoveFillers, FillersThatAreWordsStayInsideAClause) {
  const char* sentences[] = {
      "Напиши в общем чате.",
      "Какого типа этот файл?",
      "Объяви переменную типа string.",
      "Сделай текст короче.",
      "Сделай короче, пожалуйста.",
      "Текст стал короче, но ненамного.",
      "Как бы ты поступил?",
      "Я не знаю, как бы это сказать.",
      "Ну и погода!",
      "Ну что, пошли?",
      "Ну?",
      "Ну ладно.",
      "Это типа шутка.",
      "Он как бы пришёл.",
      "Короче говоря, всё хорошо.",
      "Мы говорили в общем и целом.",
      "В общем-то, ясно.",
      "Толщина листа 5 мм.",
      "Отступ 20 мм, поля 15 мм.",
      "Винт 3 мм. Гайка 4 мм.",
      "Do you know where the keys are?",
      "You know what? Let's go.",
      "If you know, tell me.",
      "I would like to go.",
      "It looks like rain.",
      "Like I said, it works.",
      "Do you like it?",
      "What sort of car is it?",
      "I sort of agree.",
      "It's kinda cold.",
      "They were like, wow.",
      "The wire is 5 um thick.",
      "Какого типа данные ты ждёшь?",
      "Нужен кабель типа USB-C.",
      "Это два объекта одного типа.",
      "Дни становятся короче.",
      "Короче некуда.",
      "Ну почему так долго?",
      "Он спросил, как бы я поступил.",
      "Данные лежат в общем доступе.",
      "Длина болта 12 мм.",
      "You know the rules.",
      "She looks just like her mother.",
      "What kind of music do you like?",
      "This sort of problem is common.",
      "I'd like, if possible, a window seat.",
      "Nobody likes a liar, you know that.",
      "She was like, \"No way!\"",
  };
  for (const char* s : sentences) {
    SCOPED_TRACE(s);
    EXPECT_EQ(remove_fillers(s, kFillers), s);
  }
}

// Set off by commas or other clause marks, or opening a sentence before a
// comma, a filler goes with the commas that were there only for it; a
// hesitation sound goes wherever it stands but after a number.
TEST(RemoveFillers, SetOffFillersGoWithTheirCommas) {
  const Case cases[] = {
      {"Он, типа, не придёт.", "Он не придёт."},
      {"Ну, это так.", "это так."},
      {"Короче, я опоздаю.", "я опоздаю."},
      {"Это было, как бы, странно.", "Это было странно."},
      {"Всё готово, в общем.", "Всё готово."},
      {"В общем, всё готово.", "всё готово."},
      {"Текст стал короче, типа, вдвое.", "Текст стал короче вдвое."},
      {"Ты придёшь, ну?", "Ты придёшь?"},
      {"Я думаю, ну, что он прав.", "Я думаю, что он прав."},
      {"Он — ну — не придёт.", "Он не придёт."},
      {"Раз — ну, два.", "Раз — два."},
      {"Итак: ну, начнём.", "Итак: начнём."},
      {"Ладно. Ну, пошли.", "Ладно. пошли."},
      {"Ладно. Ну. Пошли.", "Ладно. Пошли."},
      {"Ну, типа, ммм, короче, вот.", "вот."},
      {"Ээ, давай завтра.", "давай завтра."},
      {"Давай, ммм, завтра.", "Давай завтра."},
      {"Давай ммм завтра.", "Давай завтра."},
      {"Привет, ммм... как дела?", "Привет, как дела?"},
      {"Это, ээ, 5 мм, ну, примерно.", "Это 5 мм примерно."},
      {"Um, I think, uh, we should go.", "I think we should go."},
      {"Do you like, uh, jazz?", "Do you like jazz?"},
      {"It's like, you know, really hard.", "It's really hard."},
      {"It's like, um, you know, really hard.", "It's really hard."},
      {"I'd like, you know, a coffee.", "I'd like a coffee."},
      {"Hmm, uh, let me think.", "Hmm, let me think."},
      {"You know, I never liked it.", "I never liked it."},
      {"It was, like, amazing.", "It was amazing."},
      {"It works, sort of.", "It works."},
      {"So, um, what now?", "So, what now?"},
      {"Well, you know, it's complicated.", "Well, it's complicated."},
      {"Да, типа, я приду.", "Да, я приду."},
      {"Он так, ну, странно смотрит.", "Он так странно смотрит."},
      {"I, uh, forgot.", "I forgot."},
      {"Uh, hello?", "hello?"},
      {"Kinda, yes.", "yes."},
      {"Надо, короче, идти.", "Надо идти."},
      {"Приду завтра, короче.", "Приду завтра."},
      {"I was, uh, like, totally lost.", "I was totally lost."},
      {"Okay, um, let's start.", "Okay, let's start."},
      {"Слушай, типа, это не важно.", "Слушай, это не важно."},
      // The comma before a set-off word of its own stays with it.
      {"Это было, ну, знаешь, странно.", "Это было, знаешь, странно."},
      {"Он, типа, наверное, придёт.", "Он, наверное, придёт."},
      // So does the comma after an introductory phrase of two words.
      {"I mean, like, it's fine.", "I mean, it's fine."},
      {"You see, um, it's broken.", "You see, it's broken."},
      {"We see, um, nothing.", "We see nothing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remove_fillers(c.in, kFillers), c.out);
  }
}

// A unit after a number, in digits or in words, is no hesitation sound;
// the same sound elsewhere still goes.
TEST(RemoveFillers, AUnitAfterANumberStays) {
  const char* sentences[] = {
      "Сверло на восемь мм.",
      "Нужно от пяти до восьми мм.",
      "Толщина двадцать пять мм.",
      "Шаг полтора мм, зазор три мм.",
      "Отступ в несколько мм.",
      "Лист толщиной сто пятьдесят мм.",
      "Диаметр 8 мм, длина 120 мм.",
      "The wire is five um thick.",
      "It is 5 um thick.",
  };
  for (const char* s : sentences) {
    SCOPED_TRACE(s);
    EXPECT_EQ(remove_fillers(s, kFillers), s);
  }
  const Case cases[] = {
      {"Восемь, мм, девять.", "Восемь девять."},
      {"Пять ээ яблок и пять мм груш", "Пять яблок и пять мм груш"},
      {"Опять мм не работает.", "Опять не работает."},
      {"Давай мм завтра.", "Давай завтра."},
      {"Five uh apples.", "Five apples."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remove_fillers(c.in, kFillers), c.out);
  }
}

// Inside a file name, a path, an address or a handle a listed word is no
// filler; set off beside it, the filler still goes.
TEST(RemoveFillers, AFillerInsideATokenIsTheUsersWord) {
  const Case cases[] = {
      {"Напиши @um в чат.", "Напиши @um в чат."},
      {"Папка /ну на месте.", "Папка /ну на месте."},
      {"Файл ну.txt и like_this.py готовы.", "Файл ну.txt и like_this.py готовы."},
      {"Тег #типа и путь ~/мм/ лежат.", "Тег #типа и путь ~/мм/ лежат."},
      {"Open uh.md, um, now.", "Open uh.md now."},
      {"Напиши @um, ну, сейчас.", "Напиши @um сейчас."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(remove_fillers(c.in, kFillers), c.out);
  }
}

TEST(RemoveFillers, MatchesAcrossLengthChangingCase) {
  // A filler that itself holds İ is found ignoring case: both sides lower to i̇.
  constexpr std::array<std::string_view, 1> fillers = {"aİ b"};
  EXPECT_EQ(remove_fillers("x, AI\xCC\x87 B, y", fillers), "x y");
  EXPECT_EQ(remove_fillers("x, aİ b", fillers), "x");
  EXPECT_EQ(remove_fillers("x", fillers), "x");
}

TEST(RestoreYo, WritesYoBack) {
  const Case cases[] = {
      {"ЕЩЕ", "Ещё"},
      {"еще,", "ещё,"},
      {"«ее»", "«её»"},
      {"ещё", "ещё"},
      {"Ее-то", "Ее-то"},
      // "все" is "всё" as often as "все": it stays as recognised.
      {"Все люди пришли, все.", "Все люди пришли, все."},
      {"ВСЕ", "ВСЕ"},
      {"Все-таки", "Все-таки"},
      {"он ушел и пришел   еще", "он ушёл и пришёл ещё"},
      {"Ее свое твое нашел пошел", "Её своё твоё нашёл пошёл"},
      {"раз\nдва", "раз два"},
      {"   ", "   "},
      {"", ""},
      {"... еще!", "... ещё!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(restore_yo(c.in), c.out);
  }
}

TEST(AutoCapitalize, RaisesSentenceStarts) {
  const Case cases[] = {
      {"", ""},
      {"привет. как дела? хорошо…  да", "Привет. Как дела? Хорошо…  Да"},
      {"3.5 литра", "3.5 литра"},
      {"конец.» начало", "Конец.» начало"},
      {"раз\nдва", "Раз\nдва"},
      {"«цитата» да! нет", "«Цитата» да! Нет"},
      {"straße. ßtraße", "Straße. SStraße"},  // ß upper-cases to SS
      {"ок.\nдальше", "Ок.\nДальше"},
      {"  x", "  X"},
      // Common abbreviations end no sentence.
      {"и т. д. и т. п. конец", "И т. д. и т. п. конец"},
      {"то есть т. е. так. см. ниже, др. тоже", "То есть т. е. так. См. ниже, др. тоже"},
      {"в 2020 г. было так. ок", "В 2020 г. было так. Ок"},
      {"use e.g. this, i.e. that, etc. and more", "Use e.g. this, i.e. that, etc. and more"},
      {"ask mr. smith or dr. who. then go", "Ask mr. smith or dr. who. Then go"},
      {"т.д. и т.п. всё", "Т.д. и т.п. всё"},
      {"купил хлеб и т. д. Потом ушёл. ура", "Купил хлеб и т. д. Потом ушёл. Ура"},
      {"А. С. пушкин. да", "А. С. пушкин. Да"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(auto_capitalize(c.in), c.out);
  }
}

// A full stop after a common abbreviation goes on with the sentence (a
// small list per language); one that may close a sentence ends it only
// before a capital.
TEST(AutoCapitalize, NoCapitalAfterAnAbbreviation) {
  const char* sentences[] = {
      "Let's meet at 3 p.m. tomorrow.",
      "Call me at 10 a.m. sharp.",
      "The U.S. government said no.",
      "The U.S.A. is big, the U.K. is not.",
      "She has a Ph.D. in math, a.k.a. a doctorate.",
      "Buy fruit, e.g. apples.",
      "Use a tool, i.e. a hammer.",
      "Cats vs. dogs, etc. and so on.",
      "Ask Dr. smith and Mr. jones.",
      "Купи фрукты, напр. яблоко.",
      "Приду позже, т. е. завтра.",
      "Купил ручки и др. книги.",
      "Хлеб, молоко и т. д. и т. п. всё купил.",
      "Это т. н. план, в т. ч. бюджет.",
      "В 2020 г. было так.",
      "Адрес: ул. Ленина, д. 5, кв. 12.",
      "См. рис. 3 на стр. 5.",
      "Стоит 5 тыс. руб. за штуку.",
      "It was built in 300 B.C. by the Romans.",
      "It ended in 476 A.D. with a whimper.",
      "Цена 5 долл. в день.",
      "Осталось 3 шт. на складе.",
      "Нас было 20 чел. в зале.",
      "Отчёт за 2023 г. готов.",
      "We start at 8 a.m. and finish at 5 p.m. sharp.",
      // Units, money and references.
      "Цена 300 р. наличными.",
      "Цена 50 т.р. за штуку, 20 т. р. за две и 5 у.е. сверху.",
      "Стоит 300 руб. 50 коп. за кило.",
      "Собрали 5 тыс. подписей.",
      "Осталось 2 нед. до релиза.",
      "Жду 15 мин. и ухожу.",
      "Мой тел. 123-45-67, звони.",
      "См. стр. 5, рис. 3 и табл. 2 ниже.",
      "Прошло 3 мес. с тех пор.",
      "Глава 2, гл. 3 и разд. 4 готовы.",
      "See fig. 2 for details.",
      "See figs. 2 and 3 for details.",
      "Read vol. 3, ch. 5, pp. 10-12 first.",
      "It takes approx. 5 minutes.",
      "The company, est. 1990, grew.",
      "See no. 42 in the list.",
      "No. 5 is mine.",
      "It weighs 5 lb. or so.",
      "Call ext. 204 after lunch.",
  };
  for (const char* s : sentences) {
    SCOPED_TRACE(s);
    EXPECT_EQ(auto_capitalize(s), s);
  }
  const Case cases[] = {
      {"see you at 5 p.m. then we eat.", "See you at 5 p.m. then we eat."},
      {"see you at 5 p.m. Then we eat. ok", "See you at 5 p.m. Then we eat. Ok"},
      {"встреча в 3 ч. утра. потом сон", "Встреча в 3 ч. утра. Потом сон"},
      {"it's in the U.S. now", "It's in the U.S. now"},
      // "no." is an abbreviation only before a number.
      {"i said no. it is late.", "I said no. It is late."},
      {"i said no. 42 is the answer.", "I said no. 42 is the answer."},
      {"цена 300 р. наличными.", "Цена 300 р. наличными."},
      {"see fig. 2 for details.", "See fig. 2 for details."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(auto_capitalize(c.in), c.out);
  }
}

// Weekdays and months are abbreviated with a full stop in both languages
// and go on with the sentence; a date often closes one, so before a capital
// the sentence ends. "sat." and "sun." are words that end sentences, and
// the capital still comes after them.
TEST(AutoCapitalize, NoCapitalAfterAWeekdayOrAMonth) {
  const Case cases[] = {
      {"Занятия по вт. и чт. в 17:00.", "Занятия по вт. и чт. в 17:00."},
      {"Письмо от 1 янв. пришло только сейчас.", "Письмо от 1 янв. пришло только сейчас."},
      {"Приём по пн., ср. и пт. с утра.", "Приём по пн., ср. и пт. с утра."},
      {"Закрыто в сб. и вс. до обеда.", "Закрыто в сб. и вс. до обеда."},
      {"С 5 февр. по 10 мар. идёт ремонт.", "С 5 февр. по 10 мар. идёт ремонт."},
      {"Сдать до 15 окт. или до 1 нояб. как получится.",
       "Сдать до 15 окт. или до 1 нояб. как получится."},
      {"Срок 31 дек. и не позже.", "Срок 31 дек. и не позже."},
      {"С 1 сент. по 30 апр. работаем.", "С 1 сент. по 30 апр. работаем."},
      {"Open Mon. to Fri. from 9 a.m.", "Open Mon. to Fri. from 9 a.m."},
      {"Meet on Tue. or Thu. at noon.", "Meet on Tue. or Thu. at noon."},
      {"Due Jan. 5 and Feb. 10 at the latest.", "Due Jan. 5 and Feb. 10 at the latest."},
      {"From Sept. to Dec. we travel.", "From Sept. to Dec. we travel."},
      {"The shop opens Wed. at ten.", "The shop opens Wed. at ten."},
      // Before a capital, and after words that are no abbreviation, the
      // sentence ends.
      {"встреча во вт. потом обед", "Встреча во вт. потом обед"},
      {"встреча 1 янв. Потом обед", "Встреча 1 янв. Потом обед"},
      {"see you on Fri. Then we eat.", "See you on Fri. Then we eat."},
      {"we sat in the sun. then we left.", "We sat in the sun. Then we left."},
      {"i sat. then i left.", "I sat. Then i left."},
      {"он сел. потом ушёл. вт. и чт.", "Он сел. Потом ушёл. Вт. и чт."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(auto_capitalize(c.in), c.out);
  }
}

// A sentence that opens with a number keeps the case of the word after it.
TEST(AutoCapitalize, NoCapitalAfterANumberThatOpensTheSentence) {
  const Case cases[] = {
      {"3,5 литра.", "3,5 литра."},
      {"192.168.1.1 не отвечает.", "192.168.1.1 не отвечает."},
      {"готово. 5 яблок лежат.", "Готово. 5 яблок лежат."},
      {"done. 20 people came.", "Done. 20 people came."},
      {"«3 дня» прошло", "«3 дня» прошло"},
      // A number in words is a word.
      {"готово. пять яблок.", "Готово. Пять яблок."},
      {"1. купить хлеб", "1. Купить хлеб"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(auto_capitalize(c.in), c.out);
  }
}

TEST(AutoCapitalize, WordsWithAnInnerCapitalKeepTheirCase) {
  const Case cases[] = {
      {"iPhone is great. eBay too. macOS is fine.", "iPhone is great. eBay too. macOS is fine."},
      {"привет. iPhone сломался", "Привет. iPhone сломался"},
      {"iOS 17 вышла. ура", "iOS 17 вышла. Ура"},
      {"«eBay» закрыт. да", "«eBay» закрыт. Да"},
      {"ipad. iphone", "Ipad. Iphone"},
      {"pH воды 7. jQuery устарел.", "pH воды 7. jQuery устарел."},
      {"mRNA vaccines work. iCloud is full.", "mRNA vaccines work. iCloud is full."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(auto_capitalize(c.in), c.out);
  }
}

// The default profile's full stop is added once: never after a mark that
// already ends the text.
TEST(TrailingPeriod, OneFinalMark) {
  const Case cases[] = {
      {"", ""},
      {"Привет", "Привет."},
      {"Hello world", "Hello world."},
      {"Готово.", "Готово."},
      {"Как дела?", "Как дела?"},
      {"Ура!", "Ура!"},
      {"Даже не знаю…", "Даже не знаю…"},
      {"Wait...", "Wait..."},
      {"She said, \"I'll be there at five.\"", "She said, \"I'll be there at five.\""},
      {"Он спросил: «Ты придёшь?»", "Он спросил: «Ты придёшь?»"},
      {"(See above.)", "(See above.)"},
      {"Он сказал: «Да!»)", "Он сказал: «Да!»)"},
      {"Он сказал «привет»", "Он сказал «привет»."},
      {"(см. выше)", "(см. выше)."},
      {"Цена 50%", "Цена 50%."},
      {"Уважаемый Иван,", "Уважаемый Иван,"},
      {"Список покупок:", "Список покупок:"},
      {"Первая строка\nвторая", "Первая строка\nвторая."},
      {"She wrote “See you soon!”", "She wrote “See you soon!”"},
      {"It's 'done.'", "It's 'done.'"},
      {"The answer is \"no\"", "The answer is \"no\"."},
      {"Итоги: (см. приложение)", "Итоги: (см. приложение)."},
      {"Он прошептал: «Может быть…»", "Он прошептал: «Может быть…»"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(with_trailing_period(c.in), c.out);
  }
}

// Dictated into a terminal, a command line has no sentence capital and no
// full stop; only the recogniser's styling goes.
TEST(SentenceStyling, PromptTextLosesTheRecognisersCapitalAndFullStop) {
  const Case cases[] = {
      {"Git status.", "git status"},
      {"Docker ps -a.", "docker ps -a"},
      {"Ls -la.", "ls -la"},
      {"Cd /tmp.", "cd /tmp"},
      {"Sudo apt update.", "sudo apt update"},
      {"Привет.", "привет"},
      {"Git status", "git status"},
      {"git status.", "git status"},
      {"NASA.", "NASA"},
      {"GitHub push.", "GitHub push"},
      {"iPhone.", "iPhone"},
      {"Wait...", "wait..."},
      {"Как дела?", "как дела?"},
      {"Раз.\nДва.", "Раз.\nДва."},
      {"make", "make"},
      {".", ""},
      {"", ""},
      // A dot after a blank or another dot is the user's own.
      {"Git add .", "git add ."},
      {"Cd ..", "cd .."},
      {"Go build ./...", "go build ./..."},
      {"Ping 8.8.8.8.", "ping 8.8.8.8"},
      {"Echo \"Hello.\"", "echo \"Hello.\""},
      {"SELECT * FROM users.", "SELECT * FROM users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(without_sentence_styling(c.in), c.out);
  }
}

TEST(SentenceStyling, TheCapitalAloneGoesToo) {
  const Case cases[] = {
      {"Git log", "git log"},
      {"Git add.", "git add."},
      {"NASA rocks", "NASA rocks"},
      {"iPhone", "iPhone"},
      {"Раз\nДва", "Раз\nДва"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(without_sentence_capital(c.in), c.out);
  }
}

TEST(CleanupRules, OutputsStayValidUtf8) {
  const char* inputs[] = {"İ ну ẞ. ß как бы", "\u2028ну\u2029все", "ΣΑΣ. σας", "ǆ. ǆ"};
  for (const char* in : inputs) {
    SCOPED_TRACE(in);
    EXPECT_TRUE(unicode::is_valid_utf8(remove_fillers(in, kFillers)));
    EXPECT_TRUE(unicode::is_valid_utf8(restore_yo(in)));
    EXPECT_TRUE(unicode::is_valid_utf8(auto_capitalize(in)));
  }
}

}  // namespace
}  // namespace orlisk
