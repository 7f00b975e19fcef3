// Clean-up of one 1,000-word Russian dictation: spoken commands (manual
// punctuation on), filler removal, ё restoration and sentence capitals, the
// text rules a dictation passes in the engine; once as bare lower-case words,
// once as a recogniser writes them. Goal: well under 1 ms per text.
#include "core/lowered_text.h"
#include "core/postprocess.h"
#include "core/voice_commands.h"

#include <benchmark/benchmark.h>

#include <array>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// The engine's filler list.
constexpr std::array<std::string_view, 15> kFillers = {
    "ээ", "мм", "ммм", "ну", "типа", "короче", "как бы", "в общем",
    "um", "uh", "uhh", "like", "you know", "kinda", "sort of"};

// 20 words per sentence: commands, fillers, е-forms, a lower-case start.
constexpr std::string_view kSentences[] = {
    "ну вот мы все пришли на работу запятая и он ушел домой раньше "
    "чем обычно точка",
    "типа еще одна задача осталась запятая короче надо её закончить до вечера "
    "вопросительный знак",
    "в общем план такой двоеточие сначала пошел в магазин запятая потом нашел "
    "ключи точка",
    "как бы это свое решение запятая и твое мнение тоже важно для всех "
    "с новой строки",
    "мы обсудили все вопросы тире ответы будут завтра утром запятая ммм после "
    "встречи точка",
};

// The same as a recogniser writes it: capitals, its own punctuation around
// the spoken commands, abbreviations, and a deleted sentence now and then.
constexpr std::string_view kRecognisedSentences[] = {
    "Ну вот, мы все пришли на работу, запятая, и он ушел домой раньше, "
    "чем обычно. Точка.",
    "Типа, еще одна задача осталась, запятая, короче, надо её закончить до вечера. "
    "Вопросительный знак.",
    "В общем, план такой. Двоеточие. Сначала пошел в магазин, запятая, потом нашел "
    "ключи и т. д.",
    "Как бы это свое решение, запятая, и твое мнение тоже важно для всех. "
    "С новой строки.",
    "Мы обсудили все вопросы. Тире. Ответы будут завтра утром, ммм, после "
    "встречи. Зачеркни последнее предложение.",
};

template <std::size_t N>
std::string make_text(std::size_t words, const std::string_view (&sentences)[N]) {
  std::string text;
  std::size_t count = 0;
  for (std::size_t i = 0; count < words; ++i) {
    std::istringstream in{std::string(sentences[i % N])};
    for (std::string w; count < words && in >> w; ++count) {
      if (!text.empty()) text.push_back(' ');
      text.append(w);
    }
  }
  return text;
}

std::string make_text(std::size_t words) { return make_text(words, kSentences); }

// Every rule in the engine's order, once per iteration.
void run_cleanup(benchmark::State& state, const std::string& text) {
  const auto table = orlisk::voice_command_table();
  for (auto _ : state) {
    orlisk::VoiceCommandResult r = orlisk::apply_voice_commands(text, table, true);
    std::string s = orlisk::remove_fillers(r.text, kFillers);
    s = orlisk::restore_yo(s);
    s = orlisk::auto_capitalize(s);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CleanupRussian1000Words(benchmark::State& state) { run_cleanup(state, make_text(1000)); }
BENCHMARK(BM_CleanupRussian1000Words)->Unit(benchmark::kMicrosecond);

void BM_CleanupRecognised1000Words(benchmark::State& state) {
  run_cleanup(state, make_text(1000, kRecognisedSentences));
}
BENCHMARK(BM_CleanupRecognised1000Words)->Unit(benchmark::kMicrosecond);

// Each stage alone, to see where the time goes.
void BM_Stage(benchmark::State& state) {
  const std::string text = make_text(1000);
  const auto table = orlisk::voice_command_table();
  const std::string commanded = orlisk::apply_voice_commands(text, table, true).text;
  for (auto _ : state) {
    std::string s;
    switch (state.range(0)) {
      case 0: s = orlisk::apply_voice_commands(text, table, true).text; break;
      case 1: s = orlisk::remove_fillers(commanded, kFillers); break;
      case 2: s = orlisk::restore_yo(commanded); break;
      case 4: s = orlisk::lower_with_offsets(commanded).text; break;
      case 3: s = orlisk::auto_capitalize(commanded); break;
    }
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Stage)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
