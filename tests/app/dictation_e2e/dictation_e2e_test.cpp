// The main road end to end on the test desktop: the hotkey held, speech
// played into the virtual microphone, recognition by a stand-in for the
// cloud on 127.0.0.1 (or the local engine with the test model), the text
// stages, orlisk.db, and the paste into a focused GTK window.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>

#include "app/commands/command_table.h"
#include "app/db/db.h"
#include "app/dictation/dictation_service.h"
#include "app/dictation/engine_adapters.h"
#include "app/dictation/hotkey_queue.h"
#include "app/dictation/pause_flag.h"
#include "app/hotkey/hotkey_hook.h"
#include "app/models/model_files.h"
#include "app/platform/clipboard.h"
#include "app/platform/x11/foreground_app.h"
#include "app/platform/x11/x11_key_sender.h"
#include "app/program/program.h"
#include "app/state/app_state.h"
#include "app/startup/start_dictation_service.h"
#include "app/stt/local/local_stt.h"
#include "app/stt/router/new_router.h"
#include "core/settings_file.h"
#include "core/uuid.h"
#include "support/app_runner.h"
#include "support/command.h"
#include "support/engine_parts.h"
#include "support/env_var.h"
#include "support/fake_keyboard.h"
#include "support/held_keys.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/speech_file.h"
#include "support/stand_in_pipeline.h"
#include "support/target_window.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kShared = ORLISK_SHARED_DIR;
const fs::path kTinyModel = kShared / "models" / "for-tests-ggml-tiny.bin";

// The cloud's answer to one request.
struct CloudReply {
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};
};

// A stand-in for the transcription service: answers each request with the
// next scripted reply (500 once the script is used up).
class CloudStandIn {
 public:
  CloudStandIn()
      : server_([this](const test::HttpRequest&, test::HttpConnection& c) {
          CloudReply r{500, R"({"error":"no scripted reply"})"};
          {
            std::lock_guard l(mu_);
            if (!script_.empty()) {
              r = script_.front();
              script_.pop_front();
            }
          }
          if (r.delay.count() > 0) c.wait_for_stop(r.delay);
          c.respond(r.status, r.body, {"Content-Type: application/json"});
        }) {}
  void push(CloudReply r) {
    std::lock_guard l(mu_);
    script_.push_back(std::move(r));
  }
  std::string base_url() const { return server_.url(""); }
  std::size_t requests() const { return server_.requests().size(); }
  std::vector<test::HttpRequest> received() const { return server_.requests(); }

 private:
  std::mutex mu_;
  std::deque<CloudReply> script_;
  test::TestHttpServer server_;
};

// Pastes fail; typing goes through to the real sender.
class NoPasteSender : public KeySender {
 public:
  Status send_paste() override { return fail("paste refused"); }
  Status type_unicode(std::string_view text) override { return inner_.type_unicode(text); }
  Result<std::vector<std::string>> held_modifiers() override { return inner_.held_modifiers(); }

 private:
  X11KeySender inner_;
};

struct Options {
  bool local = false;        // the local engine with the test model, no cloud
  bool paste_fails = false;  // Ctrl+V cannot be sent: the text is typed
  bool production = false;  // started as the program starts it
  bool manual_punctuation = false;  // spoken punctuation on
  bool rewrite = false;  // the rewrite on, from five words
};

class DictationE2E : public ::testing::Test {
 protected:
  void start(Options options = {}) {
    if (auto why = test::speech_desktop_missing()) GTEST_SKIP() << *why;
    window_ = std::make_unique<test::TargetWindow>();
    if (!window_->focused()) GTEST_SKIP() << "the target window did not get the focus";
    ASSERT_TRUE(keyboard_.ok()) << "no X keyboard device to send physical-looking keys";
    speech_ = dir_.path() / "speech.wav";
    ASSERT_TRUE(test::speak_to_file(speech_, "гитхаб это тест абзац второй"));

    AppConfig& config = config_;
    config.rewrite_enabled = options.rewrite;
    config.rewrite_min_words = 5;
    config.manual_punctuation = options.manual_punctuation;
    std::shared_ptr<LocalEngine> local;
    if (options.local) {
      config.stt.model = SttModelSize::Tiny;
      fs::create_directories(dir_.path() / "models");
      fs::copy_file(kTinyModel, dir_.path() / "models" / "tiny.bin");
      ModelCatalog cat = model_catalog();
      cat[0] = {SttModelSize::Tiny, "tiny.bin", "http://127.0.0.1:9/none",
                "c486fb9f14a28b1c1dc252741a431646cc573450c900b9d9c406e10294aa01e6"};
      LocalSttOptions o;
      o.files = std::make_shared<ModelFiles>(cat, [d = dir_.path() / "models"] { return d; });
      local = std::make_shared<WhisperLocalEngine>(std::make_shared<LocalStt>(config.stt, o));
    } else {
      config.api_base_url = cloud_.base_url();
      config.stt.quality_mode = true;  // the cloud first
    }
    router_ = test::router_to_cloud(config, local);
    db_ = *Db::open_path(dir_.path() / "orlisk.db");
    if (options.production) {
      auto service = start_dictation_service(overlay_.controller(), pause_, router_, db_, config);
      ASSERT_TRUE(service) << service.error().chain();
      service_ = std::move(*service);
      load_replacements();
      return;
    }
    auto hook = install_hotkey_hook(events_, config.hotkey.binding);
    ASSERT_TRUE(hook) << hook.error().chain();
    std::unique_ptr<KeySender> sender = options.paste_fails
                                            ? std::unique_ptr<KeySender>(std::make_unique<NoPasteSender>())
                                            : std::make_unique<X11KeySender>();
    auto service = start_dictation_engine(
        EngineParts{
            .pipeline = {.recognizer =
                             std::make_shared<RouterRecognizer>(router_, config.stt.model),
                         .rewriter = std::make_shared<ClientRewriter>(router_),
                         .inserter = std::make_shared<KeySenderInserter>(std::move(sender)),
                         .db = db_,
                         .overlay = overlay_.controller()},
            .capture = std::make_unique<MicrophoneSource>(),
            .pause = pause_,
            .events = events_,
            .hook = std::move(*hook),
        },
        config);
    ASSERT_TRUE(service);
    service_ = std::move(*service);
    load_replacements();
  }

  void load_replacements() {
    service_->update_replacements(ReplacementDictionary::build(test::stored_pairs(*db_)));
  }

  void TearDown() override {
    if (service_) service_->stop();
    test_reset_hotkey_hook_cell();
  }

  // Holds Ctrl+Win (the default binding) with physical-looking key events
  // while the speech plays into the virtual microphone.
  void dictate() { hold([this] { ASSERT_TRUE(overlay_.wait_for_state("recording")); }); }

  void hold(const std::function<void()>& while_recording) {
    keyboard_.hold_hotkey([&] {
      while_recording();
      EXPECT_TRUE(test::run_command("paplay " + test::shell_quote(speech_.string())));
      std::this_thread::sleep_for(300ms);
    });
  }

  // Saves the settings through the settings command, as the settings window
  // does.
  void save_settings(const nlohmann::json& patch) {
    run_settings_command("save_settings", {{"patch", patch}});
  }

  // Runs a command of the settings window through the program's command
  // table; the running service is handed to the program's state for the
  // call and taken back after it. The program lives as long as the test:
  // what a command posts to the UI thread refers to it.
  void run_settings_command(const std::string& name, const nlohmann::json& args) {
    if (!program_) {
      program_ = std::make_shared<Program>(shell::App::create({}));
      program_->state = std::make_shared<AppState>(config_, db_, router_, false);
      program_->save = [file = dir_.path() / "config.json"](const AppConfig& c) {
        return save_config_to(file, c);
      };
    }
    program_->state->set_dictation(std::move(service_));
    const std::optional<shell::CommandResult> r = run_command_here(
        *program_, shell::CommandCall{name, args, std::nullopt, "settings", "orlisk://app",
                                      program_->app, {}});
    service_ = program_->state->take_dictation();
    ASSERT_TRUE(r && *r) << (r ? r->error() : name + " is not in the table");
  }

  // Runs body on a worker while the window's GTK loop runs here.
  void with_window(const std::function<void()>& body) { window_->run_worker(body); }

  // One dictation that the cloud answers with `answer` (its JSON body): the
  // window and the one history entry get `want`.
  void expect_pasted(const std::string& answer, const std::string& want) {
    cloud_.push({200, answer});
    with_window([&] {
      dictate();
      ASSERT_TRUE(overlay_.wait_for_state("active"));
    });
    window_->spin_until([&] { return !window_->text().empty(); }, 5s);
    EXPECT_EQ(window_->text(), want);
    std::vector<HistoryEntry> history = *db_->list_history(-1);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].text, want);
  }

  test::TempDir dir_;
  AppConfig config_ = default_config();
  test::EnvVar token_{"STT_PROXY_TOKEN", "e2e-token"};
  CloudStandIn cloud_;
  std::shared_ptr<Program> program_;  // set by the first save_settings; outlives the window
  std::unique_ptr<test::TargetWindow> window_;
  test::FakeKeyboard keyboard_;
  fs::path speech_;
  std::shared_ptr<SttRouter> router_;
  std::shared_ptr<Db> db_;
  test::OverlayRecorder overlay_;
  std::shared_ptr<PauseFlag> pause_ = std::make_shared<PauseFlag>(false);
  std::shared_ptr<HotkeyQueue> events_ = std::make_shared<HotkeyQueue>();
  std::unique_ptr<DictationService> service_;
};

TEST_F(DictationE2E, CloudAnswerIsCleanedStoredAndPasted) {
  start({.production = true});
  cloud_.push({200, R"({"text":"гитхаб это тест абзац второй"})"});
  with_window([&] {
    ASSERT_TRUE(write_clipboard_text("старый буфер"));
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("active"));
  });
  // The demo dictionary (гитхаб -> GitHub), the spoken paragraph, capitals
  // and the default profile's trailing period; the window's entry is one
  // line, so the paragraph's two line feeds arrive as they were pasted.
  const std::string want = "GitHub это тест\n\nвторой.";
  window_->spin_until([&] { return !window_->text().empty(); }, 2s);
  EXPECT_EQ(window_->text(), want);
  std::optional<std::string> clip;
  with_window([&] {
    auto r = test_read_clipboard_text();
    if (r) clip = *r;
  });
  EXPECT_EQ(clip, "старый буфер");
  std::vector<HistoryEntry> history = *db_->list_history(-1);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].text, want);
  EXPECT_EQ(history[0].source, "cloud");
  EXPECT_EQ(overlay_.states(),
            (std::vector<std::string>{"recording", "processing", "inserting", "active"}));
}

// A snippet body and a dictionary replacement with ESC, BEL, NUL and C1
// characters in the store: the window gets the text without them (a NUL
// would cut the paste off), and so does the history.
TEST_F(DictationE2E, ControlCharactersOfASnippetAndAReplacementAreNotTyped) {
  const std::string body("с уважением\x1b[31m,\x07 иван\0!\xc2\x9b", 41);
  auto created = Db::open_path(dir_.path() / "orlisk.db");
  ASSERT_TRUE(created);
  ASSERT_TRUE((*created)->upsert_snippet("подпись", body));
  ASSERT_TRUE((*created)->upsert_replacement(std::nullopt, "иван", "Ива\x1bн", false));
  created->reset();
  start({.production = true});
  expect_pasted(R"({"text":"вставь сниппет подпись"})", "С уважением[31m, Иван!");
}

// Recognisers capitalise and punctuate a spoken command like any other
// sentence; the sentence before it goes and what was said after it stays.
TEST_F(DictationE2E, ScratchingTheLastSentenceKeepsWhatFollows) {
  start();
  expect_pasted(R"({"text":"Первое. Второе. Зачеркни последнее предложение. Третье."})",
                "Первое. Третье.");
}

// Fillers and command phrases that are words of the sentence reach the
// window as said; the set-off filler and its commas do not.
TEST_F(DictationE2E, WordsThatLookLikeFillersOrCommandsArePasted) {
  start();
  expect_pasted(
      R"({"text":"Напиши в общем чате, типа, сейчас. I really need to scratch that itch."})",
      "Напиши в общем чате сейчас. I really need to scratch that itch.");
}

// With spoken punctuation on, a command word inside a file name or a handle
// reaches the window as said, and the spoken marks beside them act.
TEST_F(DictationE2E, CommandWordsInsideFileNamesAndHandlesArePasted) {
  start({.production = true, .manual_punctuation = true});
  expect_pasted(R"({"text":"Open dash.txt please точка Write to @dash_dev тире now"})",
                "Open dash.txt please. Write to @dash_dev — now.");
}

// A sound description in brackets goes whole, a possessive of every gender
// keeps its phrase a word, and no capital follows an abbreviated weekday.
TEST_F(DictationE2E, SoundDescriptionPossessiveAndWeekdayArePastedAsSaid) {
  start({.production = true});
  expect_pasted(
      R"({"text":"[Music playing] Их абзац слишком длинный. Занятия по вт. и чт. в 17:00."})",
      "Их абзац слишком длинный. Занятия по вт. и чт. в 17:00.");
}

// A user's profile for the focused window that adds no punctuation (what
// decides is the switch, not a terminal's name): a dictated mark stands
// where it was said, blank and all.
TEST_F(DictationE2E, AMarkSaidIntoAProfileWithoutPunctuationStaysWhereItWasSaid) {
  auto created = Db::open_path(dir_.path() / "orlisk.db");
  ASSERT_TRUE(created);
  AppProfile prompt{.id = new_uuid_v7(),
                    .name = "Prompt",
                    .app_match = exe_file_name(fs::read_symlink("/proc/self/exe").string()),
                    .auto_punctuation = false,
                    .manual_punctuation = true};
  ASSERT_TRUE((*created)->upsert_profile(prompt));
  created->reset();
  start({.production = true});
  expect_pasted(R"({"text":"Git add точка."})", "git add .");
}

// Two taps latch a recording that the next press ends, on the press: the
// text can be ready while the stopping press is still held, when a Ctrl+V
// would go into the hook's grab of the keyboard (or combine with Win)
// instead of the window. The paste waits until the keys are up, however
// long the stopping press lasts within the wait's limit.
TEST_F(DictationE2E, LatchedRecordingIsPastedWhenTheStoppingPressIsShortOrHeld) {
  start({.production = true});
  for (const auto stop_held : {100ms, 1500ms}) {
    SCOPED_TRACE(stop_held.count());
    test::LogCapture log("info");
    const std::size_t entries = db_->list_history(-1)->size();
    window_->clear_text();
    cloud_.push({200, R"({"text":"привет мир"})"});
    with_window([&] {
      keyboard_.press_hotkey(60ms);
      std::this_thread::sleep_for(100ms);
      keyboard_.press_hotkey(60ms);
      ASSERT_TRUE(overlay_.wait_for_state("recording"));
      EXPECT_TRUE(test::run_command("paplay " + test::shell_quote(speech_.string())));
      keyboard_.press_hotkey(stop_held);
      ASSERT_TRUE(overlay_.wait_for_state("active"));
    });
    EXPECT_EQ(window_->settled_text(), "Привет мир.");
    EXPECT_EQ(db_->list_history(-1)->size(), entries + 1);
    EXPECT_EQ(log.matching("recording started mode=Toggle").size(), 1u);
    EXPECT_EQ(log.matching("recording stopped mode=Toggle").size(), 1u);
    EXPECT_EQ(log.matching("text injected").size(), 1u);
    if (stop_held > 1s) {
      EXPECT_EQ(log.matching("waited for the user's modifier keys to come up").size(), 1u);
    }
    EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
  }
}

// A new binding saved while the old one is held ends the recording at once
// (the held keys no longer match it); the paste waits for the keys the user
// still holds, and past the wait's limit inserts nothing, keeps the text in
// the history and says why.
TEST_F(DictationE2E, BindingSavedWhileHeldPastesOnceTheKeysAreUp) {
  struct Case {
    const char* name;
    bool pasted;  // the keys go up 1 s after the save; else once the paste gave up
  };
  const Case cases[] = {{"keys up within the paste's wait", true},
                        {"keys held past the paste's wait", false}};
  start({.production = true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log("info");
    window_->clear_text();
    cloud_.push({200, R"({"text":"привет мир"})"});
    with_window([&] {
      keyboard_.hold_hotkey([&] {
        ASSERT_TRUE(overlay_.wait_for_state("recording"));
        EXPECT_TRUE(test::run_command("paplay " + test::shell_quote(speech_.string())));
        save_settings({{"hotkey_binding", {{"modifiers", {"ctrl", "alt"}}}}});
        if (c.pasted) {
          std::this_thread::sleep_for(1000ms);
        } else {
          EXPECT_TRUE(test::wait_until([&] { return !log.matching("text not inserted").empty(); }));
        }
      });
      ASSERT_TRUE(overlay_.wait_for_state("active"));
    });
    EXPECT_EQ(window_->settled_text(), c.pasted ? "Привет мир." : "");
    EXPECT_EQ(db_->list_history(-1)->front().text, "Привет мир.");
    EXPECT_EQ(log.matching("recording stopped mode=PushToTalk").size(), 1u);
    EXPECT_EQ(log.matching("text injected").size(), c.pasted ? 1u : 0u);
    EXPECT_EQ(log.matching("text not inserted error=modifier keys still held after 2000 ms: "
                           "Control_L+Super_L")
                  .size(),
              c.pasted ? 0u : 1u);
    EXPECT_EQ(test::held_keycodes(), std::vector<unsigned>{});
    // Back to Ctrl+Win for the next case.
    save_settings({{"hotkey_binding", {{"modifiers", {"ctrl", "meta"}}}}});
  }
}

// A new address saved while the service ran moved recognition to it, but
// the rewrite went on to the address of the start, carrying the token meant
// for the new one, and a cloud set up for the first time was never asked to
// rewrite until a restart. The next dictation after the change is
// recognised and rewritten at the new address; the old one hears nothing.
TEST_F(DictationE2E, RewriteGoesToTheAddressSavedWhileTheServiceRuns) {
  start({.production = true, .rewrite = true});
  CloudStandIn moved_to;
  run_settings_command("set_cloud_credentials",
                       {{"url", moved_to.base_url() + "/v1"}, {"model", "whisper-1"}});
  moved_to.push({200, R"({"text":"раз два три четыре пять шесть семь восемь"})"});
  moved_to.push({200, R"({"choices":[{"message":{"role":"assistant",)"
                      R"("content":"Раз, два, три, четыре, пять, шесть, семь, восемь!"}}]})"});
  with_window([&] {
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("active"));
  });
  EXPECT_EQ(window_->settled_text(), "Раз, два, три, четыре, пять, шесть, семь, восемь!");
  EXPECT_EQ(cloud_.requests(), 0u);
  const std::vector<test::HttpRequest> received = moved_to.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].target, "/v1/audio/transcriptions");
  EXPECT_EQ(received[1].target, "/v1/chat/completions");
  EXPECT_EQ(received[1].header("Authorization"), "Bearer e2e-token");
}

TEST_F(DictationE2E, EveryEngineFailingShowsTheErrorAndPastesNothing) {
  start();
  cloud_.push({500, R"({"error":"upstream down"})"});
  cloud_.push({500, R"({"error":"upstream down"})"});
  with_window([&] {
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("error"));
    ASSERT_TRUE(overlay_.wait_for_state("active"));
  });
  EXPECT_EQ(window_->text(), "");
  EXPECT_TRUE(db_->list_history(-1)->empty());
  EXPECT_EQ(overlay_.states(),
            (std::vector<std::string>{"recording", "processing", "error", "active"}));
}

TEST_F(DictationE2E, RecordingStoppedWhileAnotherIsProcessedShowsBusy) {
  start();
  cloud_.push({200, R"({"text":"первая"})", 4000ms});
  with_window([&] {
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("processing"));
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("busy"));
    ASSERT_TRUE(overlay_.wait_for_state("active"));
  });
  window_->spin_until([&] { return !window_->text().empty(); }, 2s);
  EXPECT_EQ(window_->text(), "Первая.");
  EXPECT_EQ(cloud_.requests(), 1u);
  EXPECT_EQ(overlay_.states(),
            (std::vector<std::string>{"recording", "processing", "recording", "processing",
                                      "busy", "inserting", "active"}));
}

TEST_F(DictationE2E, FailedPasteIsTypedAndLeavesNoModifierHeld) {
  start({.paste_fails = true});
  cloud_.push({200, R"({"text":"привет мир"})"});
  with_window([&] {
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("inserting"));
    ASSERT_TRUE(overlay_.wait_for_state("active"));
  });
  window_->spin_until([&] { return window_->text() == "Привет мир."; }, 5s);
  EXPECT_EQ(window_->text(), "Привет мир.");
  EXPECT_FALSE(test::any_modifier_held());
}

TEST_F(DictationE2E, PausedDictationIgnoresTheHotkey) {
  start();
  pause_->set(true);
  with_window([&] {
    hold([] {});
    std::this_thread::sleep_for(300ms);
  });
  EXPECT_TRUE(overlay_.states().empty());
  EXPECT_EQ(cloud_.requests(), 0u);
  EXPECT_EQ(window_->text(), "");
}

TEST_F(DictationE2E, LocalTestModelEndsAsAnEmptyTranscript) {
  if (!fs::exists(kTinyModel)) GTEST_SKIP() << "test model absent: " << kTinyModel;
  start({.local = true});
  if (!router_->has_avx2()) GTEST_SKIP() << "the local engine needs AVX2";
  with_window([&] {
    dictate();
    ASSERT_TRUE(overlay_.wait_for_state("processing"));
    ASSERT_TRUE(overlay_.wait_for_state("active"));
  });
  EXPECT_EQ(window_->text(), "");
  EXPECT_TRUE(db_->list_history(-1)->empty());
  EXPECT_EQ(overlay_.states(), (std::vector<std::string>{"recording", "processing", "active"}));
}

// The service does not start when the keyboard hook cannot be installed (it
// would never hear the hotkey): the start fails with the hook's error, which
// set-up logs as "failed to start dictation service".
TEST_F(DictationE2E, StartFailsWhenTheHookCannotBeInstalled) {
  start({.production = true});
  AppConfig config = default_config();
  auto second = start_dictation_service(overlay_.controller(), pause_, router_, db_, config);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().outermost(), "hotkey hook already initialized");
}

}  // namespace
}  // namespace orlisk
