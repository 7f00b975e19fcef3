#include "app/dictation/dictation_pipeline.h"

#include <gtest/gtest.h>

#include <thread>

#include <sqlite3.h>

#include <mutex>

#include "app/db/db.h"
#include "app/inject/inject_text.h"
#include "support/engine_parts.h"
#include "support/log_capture.h"
#include "support/stand_in_pipeline.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// One second of a 440 Hz tone, loud enough to survive silence trimming.
std::vector<std::int16_t> tone() {
  std::vector<std::int16_t> s(16000);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = (i / 18) % 2 ? 8000 : -8000;
  return s;
}

Result<Transcript> cloud_says(std::string text) {
  return Transcript{std::move(text), std::nullopt, TranscriptSource::Cloud};
}

struct PipelineRig {
  explicit PipelineRig(std::shared_ptr<Db> store = nullptr, HistoryFailureNotice notice = nullptr) {
    db = store ? store : *Db::open_in_memory();
    AppConfig config = default_config();
    config.rewrite_enabled = false;
    settings = std::make_shared<SharedServiceSettings>(build_service_settings(
        config, ReplacementDictionary::build(test::stored_pairs(*db))));
    pipeline = test::make_pipeline({.recognizer = recognizer,
                                    .inserter = inserter,
                                    .db = db,
                                    .settings = settings,
                                    .overlay = overlay.controller(),
                                    .history_failed = std::move(notice)});
  }
  std::vector<HistoryEntry> history() { return *db->list_history(-1); }

  std::shared_ptr<Db> db;
  std::shared_ptr<test::ScriptedRecognizer> recognizer = std::make_shared<test::ScriptedRecognizer>();
  std::shared_ptr<test::RecordingInserter> inserter = std::make_shared<test::RecordingInserter>();
  std::shared_ptr<SharedServiceSettings> settings;
  test::OverlayRecorder overlay;
  std::shared_ptr<DictationPipeline> pipeline;
};

TEST(DictationPipelineTest, RecognisedTextIsCleanedStoredAndInserted) {
  PipelineRig rig;
  rig.recognizer->answer = [](auto, auto) { return cloud_says("гитхаб это тест абзац второй"); };
  rig.pipeline->process_recording(tone(), 1000);
  // The dictionary, the spoken paragraph, capitals (the text already starts
  // with one) and the default profile's trailing period.
  const std::string want = "GitHub это тест\n\nвторой.";
  EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{want});
  auto history = rig.history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].text, want);
  EXPECT_EQ(history[0].source, "cloud");
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"inserting", "active"}));
  EXPECT_FALSE(rig.pipeline->busy());
}

// What one dictation of `heard` inserts with `app` in the foreground.
std::vector<std::string> inserted_for(const std::optional<std::string>& app, const std::string& heard,
                                      bool manual_punctuation = false) {
  PipelineRig rig;
  AppConfig config = default_config();
  config.rewrite_enabled = false;
  config.manual_punctuation = manual_punctuation;
  rig.settings->apply(config);
  rig.inserter->app = app;
  rig.recognizer->answer = [&](auto, auto) { return cloud_says(heard); };
  rig.pipeline->process_recording(tone(), 1000);
  return rig.inserter->inserted();
}

TEST(DictationPipelineTest, ProfileDecidesPeriodCapitalsAndPunctuation) {
  struct Case {
    const char* name;
    std::optional<std::string> app;
    std::string heard;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"default profile adds the period", std::nullopt, "привет мир", "Привет мир."},
      {"no period after a question mark", std::nullopt, "как дела?", "Как дела?"},
      {"telegram: capitals, no period", "Telegram", "привет мир", "Привет мир"},
      {"ide: no capitals, no period", "code", "привет мир", "привет мир"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inserted_for(c.app, c.heard), std::vector<std::string>{c.want});
  }
}

// The recogniser already punctuates: the default profile adds a full stop
// only where no final mark stands, and a profile without automatic
// punctuation (a terminal, an editor) gets a one-line text without the
// recogniser's sentence capital and full stop.
TEST(DictationPipelineTest, OneFinalMarkAndPlainTextForPrompts) {
  struct Case {
    std::optional<std::string> app;
    std::string heard;
    std::string want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "Даже не знаю…", "Даже не знаю…"},
      {std::nullopt, "She said, \"I'll be there at five.\"", "She said, \"I'll be there at five.\""},
      {std::nullopt, "Он спросил: «Ты придёшь?»", "Он спросил: «Ты придёшь?»"},
      {std::nullopt, "Он сказал «привет»", "Он сказал «привет»."},
      {"gnome-terminal-server", "Git status.", "git status"},
      {"gnome-terminal-server", "Docker ps -a.", "docker ps -a"},
      {"gnome-terminal-server", "Гитхаб.", "GitHub"},
      {"gnome-terminal-server", "NASA.", "NASA"},
      {"code", "Git status.", "git status"},
      {"Telegram", "Git status.", "Git status."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heard + " in " + c.app.value_or("no app"));
    EXPECT_EQ(inserted_for(c.app, c.heard), std::vector<std::string>{c.want});
  }
}

// In a terminal or an editor the recogniser's capital and full stop go
// before the spoken commands act, so what the user dictated stays, and the
// mark stands where it was said, blanks and all ("git add ."); spoken
// punctuation is on here. A profile that adds punctuation keeps prose
// spacing.
TEST(DictationPipelineTest, PromptsKeepADictatedMark) {
  struct Case {
    std::string app;
    std::string heard;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"gnome-terminal-server", "Git add точка.", "git add ."},
      {"gnome-terminal-server", "Git add точка", "git add ."},
      {"gnome-terminal-server", "Git add. Точка.", "git add ."},
      {"kitty", "Cd ~/projects запятая ls.", "cd ~/projects , ls"},
      {"code", "Ls двоеточие.", "ls :"},
      {"gnome-terminal-server", "Cd .. точка", "cd .. ."},
      {"gnome-terminal-server", "Git status.", "git status"},
      {"gnome-terminal-server", "Git status. Scratch that. Git log.", "git log"},
      {"gnome-terminal-server", "Open dash.txt.", "open dash.txt"},
      {"gnome-terminal-server", "Ping 192 точка 168 точка 1 точка 1.", "ping 192.168.1.1"},
      {"Telegram", "Привет точка", "Привет."},
      {"Telegram", "Git add точка", "Git add."},
      {"", "Привет запятая мир", "Привет, мир."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heard + " in " + c.app);
    EXPECT_EQ(inserted_for(c.app, c.heard, /*manual_punctuation=*/true),
              std::vector<std::string>{c.want});
  }
}

TEST(DictationPipelineTest, SpokenSnippetNameInsertsItsBodyAlone) {
  PipelineRig rig;
  ASSERT_TRUE(rig.db->upsert_snippet("подпись", "с уважением,\nиван"));
  rig.recognizer->answer = [](auto, auto) { return cloud_says("добрый день вставь сниппет подпись"); };
  rig.pipeline->process_recording(tone(), 1000);
  // As a recogniser writes it: capitals and its own full stop.
  rig.recognizer->answer = [](auto, auto) { return cloud_says("Добрый день. Вставь сниппет Подпись."); };
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_EQ(rig.inserter->inserted(),
            (std::vector<std::string>{"С уважением,\nиван.", "С уважением,\nиван."}));
}

// A snippet body or a dictionary replacement may hold ESC, BEL, NUL or C1
// characters (stored by another program, or by a build that did not refuse
// them); none of them reaches the user's window, where a NUL would cut the
// rest of the text off. Whatever stage put them there, the finished text is
// cleaned before it is stored and inserted; line feeds stay.
TEST(DictationPipelineTest, ControlCharactersFromAnyStageAreNeitherStoredNorInserted) {
  struct Case {
    const char* name;
    std::string snippet_body;        // stored as the snippet "звонок"
    std::optional<ReplacementPair> pair;
    std::string heard;
    std::string want;
  };
  const Case cases[] = {
      {"snippet body", std::string("Жду\x1b[31m звонка\x07 завтра\0 утром\nпока", 59),
       std::nullopt, "вставь сниппет звонок", "Жду[31m звонка завтра утром\nпока."},
      {"replacement", "тело", ReplacementPair{"звонок", "зво\x1bнок\xc2\x9b"}, "звонок", "Звонок."},
      {"recogniser", "тело", std::nullopt, std::string("привет\x1b мир\x07\0 и\xc2\x85 всё", 34),
       "Привет мир и всё."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Db> db = *Db::open_in_memory();
    ASSERT_TRUE(db->upsert_snippet("звонок", c.snippet_body));
    if (c.pair) {
      ASSERT_TRUE(db->upsert_replacement(std::nullopt, c.pair->first, c.pair->second, false));
    }
    PipelineRig rig(db);
    rig.recognizer->answer = [&](auto, auto) { return cloud_says(c.heard); };
    rig.pipeline->process_recording(tone(), 1000);
    EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{c.want});
    auto history = rig.history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].text, c.want);
  }
}

TEST(DictationPipelineTest, EmptyFinalTextStoresAndInsertsNothing) {
  PipelineRig rig;
  rig.recognizer->answer = [](auto, auto) { return cloud_says("scratch that"); };
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_TRUE(rig.inserter->inserted().empty());
  EXPECT_TRUE(rig.history().empty());
  EXPECT_EQ(rig.overlay.states(), std::vector<std::string>{"active"});
}

TEST(DictationPipelineTest, RecognitionFailureShowsTheErrorAndStoresNothing) {
  PipelineRig rig;
  rig.recognizer->answer = [](auto, auto) -> Result<Transcript> {
    return fail("cloud upstream error");
  };
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_TRUE(rig.inserter->inserted().empty());
  EXPECT_TRUE(rig.history().empty());
  EXPECT_TRUE(rig.overlay.wait_for_state("active"));
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"error", "active"}));
  EXPECT_FALSE(rig.pipeline->busy());
}

// A failed insertion is an error; a text held back because the user kept
// modifier keys down is a warning that says so, and when the text was left
// on the clipboard the overlay's error says that. Neither is "text injected".
TEST(DictationPipelineTest, InsertionFailureKeepsTheHistoryEntry) {
  struct Case {
    Error failure;
    std::string logged;
    std::string error_label;  // what the overlay's error says instead of its word
  };
  const Case cases[] = {
      {Error("unicode typing fallback failed"),
       "ERROR orlisk_lib::dictation: text injection failed error=unicode typing fallback failed "
       "char_count=7",
       ""},
      {Error(kInjectKeysHeld, "modifier keys still held after 2000 ms: Control_L+Super_L"),
       "WARN orlisk_lib::dictation: text not inserted error=modifier keys still held after 2000 "
       "ms: Control_L+Super_L char_count=7",
       ""},
      {Error(kInjectLeftOnClipboard, "modifier keys still held after 2000 ms: Control_L+Super_L; "
                                     "the text is left on the clipboard"),
       "WARN orlisk_lib::dictation: text not inserted error=modifier keys still held after 2000 "
       "ms: Control_L+Super_L; the text is left on the clipboard char_count=7",
       "В буфере"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    PipelineRig rig;
    test::LogCapture logs;
    rig.inserter->failure = c.failure;
    rig.recognizer->answer = [](auto, auto) { return cloud_says("привет"); };
    rig.pipeline->process_recording(tone(), 1000);
    EXPECT_EQ(rig.history().size(), 1u);
    EXPECT_TRUE(rig.overlay.wait_for_state("active"));
    EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"inserting", "error", "active"}));
    EXPECT_EQ(rig.overlay.labels(), (std::vector<std::string>{"", c.error_label, ""}));
    EXPECT_EQ(logs.matching(c.logged).size(), 1u) << testing::PrintToString(logs.lines());
    EXPECT_TRUE(logs.matching("text injected").empty());
  }
}

// A damaged orlisk.db: every save fails, the text is still inserted, and
// the user hears of it once per run, not at every dictation.
TEST(DictationPipelineTest, FailedHistorySavesTellTheUserOnce) {
  test::TempDir dir;
  const auto path = dir.path() / "orlisk.db";
  auto db = Db::open_path(path);
  ASSERT_TRUE(db) << db.error().chain();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "DROP TABLE history", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  std::mutex mu;
  std::vector<std::string> told;
  PipelineRig rig(*db, [&](const std::string& error) {
    std::lock_guard lock(mu);
    told.push_back(error);
  });
  rig.recognizer->answer = [](auto, auto) { return cloud_says("привет"); };
  test::LogCapture logs;
  rig.pipeline->process_recording(tone(), 1000);
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_EQ(rig.inserter->inserted().size(), 2u);
  EXPECT_EQ(logs.matching("failed to save history entry").size(), 2u);
  std::lock_guard lock(mu);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("no such table: history"), std::string::npos) << told[0];
}

TEST(DictationPipelineTest, HistoryOffInsertsWithoutAnEntry) {
  PipelineRig rig;
  AppConfig config = default_config();
  config.history_enabled = false;
  rig.settings->apply(config);
  rig.recognizer->answer = [](auto, auto) { return cloud_says("привет"); };
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_EQ(rig.inserter->inserted().size(), 1u);
  EXPECT_TRUE(rig.history().empty());
}

TEST(DictationPipelineTest, SecondRecordingWhileBusyIsDropped) {
  PipelineRig rig;
  std::atomic<bool> release{false};
  std::atomic<bool> entered{false};
  rig.recognizer->answer = [&](auto, auto) {
    entered = true;
    while (!release) std::this_thread::sleep_for(1ms);
    return cloud_says("первая");
  };
  std::thread first([&] { rig.pipeline->process_recording(tone(), 1000); });
  while (!entered) std::this_thread::sleep_for(1ms);
  rig.pipeline->process_recording(tone(), 1000);  // dropped at once
  EXPECT_EQ(rig.overlay.states(), std::vector<std::string>{"busy"});
  release = true;
  first.join();
  EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{"Первая."});
  EXPECT_EQ(rig.recognizer->calls.load(), 1);
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"busy", "inserting", "active"}));
}

TEST(DictationPipelineTest, InternalFailureIsCaughtAndClearsBusy) {
  PipelineRig rig;
  rig.recognizer->answer = [](auto, auto) -> Result<Transcript> {
    throw std::logic_error("broken invariant");
  };
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_FALSE(rig.pipeline->busy());
  EXPECT_TRUE(rig.overlay.wait_for_state("active"));
  EXPECT_EQ(rig.overlay.states(), (std::vector<std::string>{"error", "active"}));
  // The next dictation runs normally.
  rig.recognizer->answer = [](auto, auto) { return cloud_says("снова"); };
  rig.pipeline->process_recording(tone(), 1000);
  EXPECT_EQ(rig.inserter->inserted(), std::vector<std::string>{"Снова."});
}

}  // namespace
}  // namespace orlisk
