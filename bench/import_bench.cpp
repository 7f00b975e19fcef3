// A large dictionary import and what it leaves behind.
//
// BM_ImportDictionary/<rows>: the import_replacements call as the dictionary
// page sends it (the message text the bridge receives), with <rows> pairs,
// on a file store with a running engine, the way a user's program has them.
// Counters: parse_ms (reading the message, which the bridge does on the UI
// thread), import_ms (the command body on the command worker: the rows
// stored, the dictionary read back and stemmed once for the engine),
// build_ms (that stemming alone), rss_before_mb, rss_peak_mb (the process's
// high-water mark so far), rss_untrimmed_mb (once the call and its
// arguments are freed) and rss_after_mb (once memory was given back, as the
// command worker does after an import). 100 000 rows is the native cap.
//
// BM_DictationWithDictionary/<rows>: the text stages, history and insertion
// of one 30-word dictation with <rows> dictionary pairs. The dictionary is
// built once per change, so this should not grow with <rows>; before, every
// dictation re-stemmed every pair (build_ms of the import above).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/commands/command_table.h"
#include "app/commands/store_commands.h"
#include "app/db/db.h"
#include "app/dictation/dictation_pipeline.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "app/postprocess/replacement_dictionary.h"
#include "app/shell/bridge.h"
#include "app/state/app_state.h"
#include "support/engine_parts.h"
#include "support/stand_in_pipeline.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in MiB.
double status_mib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  }
  return 0;
}

// Russian-looking words, different for every row, as a real dictionary's.
std::string word(std::size_t i) {
  static const char* const kParts[] = {"гит", "хаб", "ку", "бер", "нет", "ес", "пай", "тон",
                                       "вью", "реакт", "до", "кер", "сер", "вер", "ло", "ка"};
  std::string w;
  for (std::size_t n = i + 1; n > 0; n /= 16) w += kParts[n % 16];
  return w;
}

std::string import_message(std::size_t rows) {
  nlohmann::json items = nlohmann::json::array();
  for (std::size_t i = 0; i < rows; ++i) {
    items.push_back({{"id", ""}, {"heard", word(i)}, {"replacement", "Word" + std::to_string(i)}});
  }
  return nlohmann::json{{"cmd", "import_replacements"}, {"args", {{"items", items}}}}.dump();
}

// The pairs stored in db, read into a list of their own: the read's result
// is kept by name while it is walked (a loop over `*db.list_replacements()`
// walks a list freed before its first step, and its garbage lengths once made
// this benchmark allocate hundreds of megabytes or die of std::bad_alloc).
std::optional<std::vector<ReplacementPair>> stored_pairs(Db& db) {
  Result<std::vector<Replacement>> stored = db.list_replacements();
  if (!stored) return std::nullopt;
  std::vector<ReplacementPair> pairs;
  pairs.reserve(stored->size());
  for (Replacement& r : *stored) pairs.emplace_back(std::move(r.heard), std::move(r.replacement));
  return pairs;
}

std::unique_ptr<DictationService> start_engine(const std::shared_ptr<Db>& db,
                                               test::OverlayRecorder& overlay) {
  AppConfig config = default_config();
  config.rewrite_enabled = false;
  auto started = start_dictation_engine(
      EngineParts{.pipeline = {.recognizer = std::make_shared<test::ScriptedRecognizer>(),
                               .rewriter = std::make_shared<test::KeepingRewriter>(),
                               .inserter = std::make_shared<test::RecordingInserter>(),
                               .db = db,
                               .overlay = overlay.controller()},
                  .capture = std::make_unique<test::ScriptedMic>(),
                  .pause = std::make_shared<PauseFlag>(false),
                  .events = std::make_shared<HotkeyQueue>()},
      config);
  return started ? std::move(*started) : nullptr;
}

void BM_ImportDictionary(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  double parse_ms = 0, import_ms = 0, build_ms = 0, before = 0, peak = 0, untrimmed = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    test::TempDir dir;
    auto program = std::make_shared<Program>(shell::App::create({}));
    std::shared_ptr<Db> db = *Db::open_path(dir.path() / "orlisk.db");
    test::OverlayRecorder overlay;
    program->state = std::make_shared<AppState>(default_config(), db, nullptr, false);
    std::unique_ptr<DictationService> engine = start_engine(db, overlay);
    if (!engine) {
      state.SkipWithError("the engine did not start");
      return;
    }
    program->state->set_dictation(std::move(engine));
    std::string text = import_message(rows);
    give_memory_back();
    before = status_mib("VmRSS");
    state.ResumeTiming();

    {
      auto t0 = Clock::now();
      auto message = shell::parse_ipc_message(text);
      parse_ms = ms_since(t0);
      std::string().swap(text);
      shell::CommandCall call{message->cmd, std::move(message->args), std::nullopt, "settings",
                              "orlisk://app", program->app, {}};
      t0 = Clock::now();
      auto result = run_command_here(*program, call);
      import_ms = ms_since(t0);
      if (!result || !*result) state.SkipWithError("the import failed");
    }  // the message and the call are freed here, as after a call from a page
    untrimmed = status_mib("VmRSS");
    give_memory_back();
    after = status_mib("VmRSS");
    peak = status_mib("VmHWM");

    state.PauseTiming();
    std::optional<std::vector<ReplacementPair>> pairs = stored_pairs(*db);
    if (!pairs) {
      state.SkipWithError("the dictionary could not be read back");
      return;
    }
    auto t0 = Clock::now();
    auto built = ReplacementDictionary::build(*pairs);
    build_ms = ms_since(t0);
    benchmark::DoNotOptimize(built);
    program->state->take_dictation()->stop();
    state.ResumeTiming();
  }
  state.counters["parse_ms"] = parse_ms;
  state.counters["import_ms"] = import_ms;
  state.counters["build_ms"] = build_ms;
  state.counters["rss_before_mb"] = before;
  state.counters["rss_peak_mb"] = peak;
  state.counters["rss_untrimmed_mb"] = untrimmed;
  state.counters["rss_after_mb"] = after;
}
BENCHMARK(BM_ImportDictionary)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DictationWithDictionary(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  test::TempDir dir;
  std::shared_ptr<Db> db = *Db::open_path(dir.path() / "orlisk.db");
  std::vector<ReplacementPair> pairs = stored_pairs(*db).value_or(std::vector<ReplacementPair>{});
  for (std::size_t i = 0; i < rows; ++i) pairs.emplace_back(word(i), "Word" + std::to_string(i));
  AppConfig config = default_config();
  config.rewrite_enabled = false;
  test::OverlayRecorder overlay;
  auto inserter = std::make_shared<test::RecordingInserter>();
  auto pipeline = test::make_pipeline(
      {.inserter = inserter, .db = db, .overlay = overlay.controller()}, config, pairs);
  std::string text;
  for (int i = 0; i < 30; ++i) text += (i % 3 == 0 ? word(i * 7) : std::string("слово")) + " ";
  for (auto _ : state) pipeline->finish_dictation(text, TranscriptSource::Cloud, 3000);
  if (inserter->inserted().empty()) state.SkipWithError("nothing was inserted");
}
BENCHMARK(BM_DictationWithDictionary)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orlisk
