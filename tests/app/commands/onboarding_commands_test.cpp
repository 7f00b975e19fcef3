// The onboarding commands through the command table, and their events as a
// page in a real window receives them.
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/onboarding_commands.h"
#include "app/dictation/pause_flag.h"
#include "app/models/model_files.h"
#include "app/onboarding/onboarding.h"
#include "app/startup/permissions.h"
#include "app/stt/router/stt_router.h"
#include "command_rig.h"
#include "support/app_runner.h"
#include "support/digest.h"
#include "support/engine_parts.h"
#include "support/event_recorder.h"
#include "support/http_server.h"
#include "support/settings_change.h"

namespace orlisk {
namespace {

using nlohmann::json;

// A model host for the configured size, the program's state with a stand-in
// engine, and an onboarding back end whose model files live in the rig.
struct OnboardingRig {
  test::CommandRig rig;
  // Declared before server, whose handler reads it, so it is destroyed after the server. The
  // catalog takes its digest and length from this same string, which makes the served small.bin
  // match its entry.
  std::string body = std::string(200'000, 'm');
  test::TestHttpServer server{[this](const test::HttpRequest& r, test::HttpConnection& c) {
    if (r.target == "/small.bin") c.respond(200, body);
    else c.respond(404, "no such file");
  }};
  std::shared_ptr<ModelFiles> files;
  std::shared_ptr<test::StandInLocalEngine> engine = std::make_shared<test::StandInLocalEngine>();
  test::EventRecorder events;

  OnboardingRig() {
    ModelCatalog cat;
    for (auto size : kAllSttModelSizes) {
      const std::string name = std::string(wire_name(size)) + ".bin";
      // Each size gets its own name and URL but the same digest and length. The host answers for
      // small.bin alone, so choosing another size produces a 404.
      cat[static_cast<std::size_t>(size)] = {size, name, server.url("/" + name),
                                             test::sha256_hex(body), body.size()};
    }
    files = std::make_shared<ModelFiles>(cat, [d = rig.dir.path() / "models"] { return d; });
    AppConfig config = rig.live_config();
    auto router = std::make_shared<SttRouter>(engine, nullptr, config.stt,
                                              RouterOptions{.avx2 = true});
    // The rig's first state was built without a router, so a new one is made from the same
    // settings and store.
    rig.program->state = std::make_shared<AppState>(config, rig.db, router, false);
    rig.program->pause = std::make_shared<PauseFlag>(config.paused);
    use_sink(events.sink());
  }
  // Replaces the onboarding back end with one reporting to the given sink. It reads files, so the
  // constructor calls it after that is set.
  void use_sink(EventSink sink) {
    OnboardingOptions options{.files = files};
    options.mic.record_secs = 1;
    options.mic.microphone = [] {
      auto mic = std::make_unique<test::ScriptedMic>();
      // One second of constant level, 16000 samples, matching record_secs and the duration_ms of
      // 1000 the tests expect.
      mic->next_recording.assign(16000, 3000);
      return mic;
    };
    rig.program->onboarding = std::make_shared<Onboarding>(std::move(sink), options);
  }
};

TEST(OnboardingCommands, ModelStepThenMicrophoneStep) {
  OnboardingRig o;
  test::CommandRig& rig = o.rig;
  EXPECT_EQ(rig.call_text("get_model_status"),
            R"({"ready":false,"model":"small","filename":"small.bin"})");
  // Without the model (a first run going on with the cloud alone) the
  // microphone is tested by itself and nothing is loaded or recognised.
  EXPECT_EQ(rig.call_text("start_onboarding_test"), "null");
  // The command's "null" reply comes before the outcome, which arrives as an event.
  ASSERT_TRUE(o.events.wait_for("onboarding-test-complete"));
  EXPECT_EQ(o.events.payloads("onboarding-test-complete"),
            std::vector<std::string>{
                R"j({"text":"Микрофон работает — распознавание проверите при диктовке (Ctrl+Win)",)j"
                R"j("duration_ms":1000,"mic_only":true})j"});
  EXPECT_EQ(o.engine->loads.load(), 0);
  EXPECT_FALSE(rig.program->pause->get());

  // The tiny argument does not pick the model: tiny.bin would get a 404, yet the download succeeds
  // and the status below reports small.bin, the configured size.
  EXPECT_EQ(rig.call_text("start_model_download", {{"size", "tiny"}}), "null");
  ASSERT_TRUE(o.events.wait_for("model-download-complete"));
  EXPECT_EQ(o.events.payloads("model-download-complete"),
            std::vector<std::string>{R"({"ok":true,"error":null})"});
  // The load has already happened when the completion event is seen, so no further wait is needed.
  EXPECT_EQ(o.engine->loads.load(), 1);
  EXPECT_EQ(rig.call_text("get_model_status"),
            R"({"ready":true,"model":"small","filename":"small.bin"})");

  EXPECT_EQ(rig.call_text("start_onboarding_test"), "null");
  // Checked without waiting: the pause must already be set when the command returns, and is lifted
  // again by the time the completion event is seen.
  EXPECT_TRUE(rig.program->pause->get());
  // Asks for two events because the recorder still holds the one from the first microphone test;
  // back() below then reads the newer payload.
  ASSERT_TRUE(o.events.wait_for("onboarding-test-complete", 2));
  EXPECT_EQ(o.events.payloads("onboarding-test-complete").back(),
            R"({"text":"Микрофон работает","duration_ms":1000,"mic_only":true})");
  EXPECT_FALSE(rig.program->pause->get());
}

TEST(OnboardingCommands, APageHearsTheDownloadEnd) {
  OnboardingRig o;
  // The host has no medium model.
  test::change_settings(*o.rig.program->state,
                        [](AppConfig& c) { c.stt.model = SttModelSize::Medium; });
  shell::App app = shell::App::create({.app_id = test::unique_app_id("onboarding")});
  app.set_access_list(build_access_list());
  auto program = o.rig.program;
  app.set_command_handler(program_command_handler(program));
  program->app = app;
  // Needs the app, so it comes after create(), and before the page can start a download. From here
  // on events go to the page instead of the recorder.
  o.use_sink(app_event_sink(app));
  int code = test::run_app_test(app, [&](shell::App& a) {
    auto w = a.create_window({.label = "onboarding", .url = "index.html#/onboarding",
                              .title = "t", .inner_size = {400, 300}});
    ASSERT_TRUE(w.has_value());
    ASSERT_TRUE(test::wait_for_page(*w));
    // The listener is awaited before the download starts, so even an immediate failure cannot slip
    // past it. The "null" reply says nothing of the outcome.
    auto r = w->test_eval(
        "window.__end = null;"
        "await orlisk.listen('model-download-complete', e => { window.__end = e.payload; });"
        "return await orlisk.invoke('start_model_download', {});");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(*r, "null");
    std::string end;
    ASSERT_TRUE(test::wait_until([&] {
      auto v = w->test_eval("return window.__end === null ? '' : JSON.stringify(window.__end);");
      // The page returns the payload already stringified and test_eval encodes that string as JSON
      // once more; parsing removes the outer layer and leaves the payload's text with its member
      // order intact. An empty string means no event yet.
      if (v) end = json::parse(*v).get<std::string>();
      return !end.empty();
    }));
    EXPECT_EQ(end, R"({"ok":false,"error":"download failed: HTTP 404 Not Found for )" +
                       o.server.url("/medium.bin") + R"("})");
  });
  // An ASSERT inside the lambda leaves just the lambda, so the exit code is still checked here.
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orlisk
