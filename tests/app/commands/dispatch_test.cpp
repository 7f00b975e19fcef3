// The command handler behind the real bridge under Xvfb: replies keep their
// declared member order, bodies run off the UI thread in the order the
// page sent them, and the access list decides before any body runs.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>

#include "app/platform/ui_thread.h"
#include "app/startup/permissions.h"
#include "command_rig.h"
#include "core/config.h"
#include "core/json_value.h"
#include "support/app_runner.h"
#include "support/lock_probe.h"

namespace orlisk {
namespace {

using nlohmann::json;
using test::CommandRig;
using test::wait_for_page;

shell::App make_app(const std::shared_ptr<Program>& program) {
  shell::App app = shell::App::create({.app_id = test::unique_app_id("commands")});
  app.set_access_list(build_access_list());
  app.set_command_handler(program_command_handler(program));
  return app;
}

shell::Window open(shell::App& app, const std::string& label) {
  auto w = app.create_window({.label = label, .url = "index.html#/settings", .title = "t",
                              .inner_size = {400, 300}});
  EXPECT_TRUE(w.has_value());
  return *w;
}

json eval(shell::Window& w, const std::string& body) {
  auto r = w.test_eval(body);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? json::parse(*r) : json();
}

std::vector<std::string> keys_of(const orlisk::json::Value& v) {
  std::vector<std::string> out;
  for (const auto& m : v.as_object()) out.push_back(m.key);
  return out;
}

TEST(CommandReplies, SettingsReplyKeepsTheDeclaredOrderOfItsMembers) {
  CommandRig rig;
  shell::CommandResult r = rig.call("get_settings");
  ASSERT_TRUE(r);
  auto doc = orlisk::json::parse(r->text());  // order-keeping reader
  ASSERT_TRUE(doc);
  EXPECT_EQ(keys_of(*doc),
            (std::vector<std::string>{"config", "db_degraded", "perf_threads", "models_dir"}));
  EXPECT_EQ(keys_of(*doc->find("config")),
            (std::vector<std::string>{
                "schema_version", "device_id", "ui_language", "paused", "autostart",
                "cloud_model", "stt_prompt", "hotkey", "stt", "postprocess", "manual_punctuation",
                "rewrite_enabled", "rewrite_min_words", "rewrite_model", "history_enabled",
                "streaming_enabled", "onboarding_completed", "perf_rtf"}));
  EXPECT_EQ(keys_of(*doc->find("config")->find("hotkey")),
            (std::vector<std::string>{"binding", "toggle_enabled"}));
  EXPECT_EQ(rig.call_text("get_app_state").substr(0, 10), R"({"paused":)");
}

TEST(CommandDispatch, PagesGetOrderedRepliesWhileTheUiThreadStaysFree) {
  CommandRig rig;
  shell::App app = make_app(rig.program);
  rig.program->app = app;
  int code = test::run_app_test(app, [&](shell::App& a) {
    shell::Window w = open(a, "settings");
    ASSERT_TRUE(wait_for_page(w));
    // Member order as the page sees it.
    EXPECT_EQ(eval(w, "const s = await orlisk.invoke('get_settings', {});"
                      "return Object.keys(s).concat(Object.keys(s.config).slice(0, 3));"),
              json({"config", "db_degraded", "perf_threads", "models_dir", "schema_version",
                    "device_id", "ui_language"}));

    // Sent without waiting: the bodies run in the order sent.
    EXPECT_EQ(eval(w, "const all = [true, false, true, false, true].map(p =>"
                      "  orlisk.invoke('set_paused', {paused: p}));"
                      "return (await Promise.all(all)).length;"),
              5);
    EXPECT_TRUE(rig.live_config().paused);

    // A body waiting for AppState does not hold up the UI thread.
    {
      std::unique_lock held = rig.program->state->test_hold_lock();
      ASSERT_EQ(eval(w, "window.__r = null; orlisk.invoke('get_app_state', {})"
                        ".then(v => { window.__r = v; }); return true;"),
                true);
      auto t0 = std::chrono::steady_clock::now();
      EXPECT_TRUE(run_on_ui_void([] {}));
      EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
      EXPECT_EQ(eval(w, "return window.__r;"), nullptr);
    }
    ASSERT_TRUE(test::wait_until([&] { return eval(w, "return window.__r;").is_object(); }));
    EXPECT_EQ(eval(w, "return window.__r.paused;"), true);

    // A name outside the table, even one that differs from a table name
    // only in letter case or by a trailing blank, is not found.
    for (const char* name : {"Get_settings", "get_settings ", "no_such_command"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(eval(w, "try { await orlisk.invoke(" + json(name).dump() +
                            ", {}); } catch (e) { return e; }"),
                "Command " + std::string(name) + " not found");
    }
    EXPECT_EQ(eval(w, "try { await orlisk.invoke('set_paused', {}); } catch (e) { return e; }"),
              "invalid args `paused` for command `set_paused`: command set_paused missing "
              "required key paused");
  });
  EXPECT_EQ(code, 0);
}

// A page message nested some 200,000 levels deep does not overflow the UI
// thread's stack: the command's first argument gets the argument error,
// nothing changes, a command without arguments answers as usual, and the
// program goes on.
TEST(CommandDispatch, ADeeplyNestedMessageIsAnArgumentErrorNotACrash) {
  CommandRig rig;
  shell::App app = make_app(rig.program);
  rig.program->app = app;
  const AppConfig before = rig.live_config();
  int code = test::run_app_test(app, [&](shell::App& a) {
    shell::Window w = open(a, "settings");
    ASSERT_TRUE(wait_for_page(w));
    // Posted as the bridge script posts, as text, so the page's own JSON
    // engine never has to build the value.
    auto post_deep = [&](const std::string& cmd, const json& key) {
      return eval(w, "const CMD = " + json(cmd).dump() + ", KEY = " + key.dump() + ";" + R"JS(
        const deep = '['.repeat(200000) + ']'.repeat(200000);
        const args = KEY === null ? deep : '{' + JSON.stringify(KEY) + ':' + deep + '}';
        const text = '{"cmd":' + JSON.stringify(CMD) + ',"args":' + args + '}';
        return JSON.parse(await window.webkit.messageHandlers.orlisk.postMessage(text));
      )JS");
    };
    EXPECT_EQ(post_deep("save_settings", "patch"),
              json({{"ok", false},
                    {"error", "invalid args `patch` for command `save_settings`: recursion limit "
                              "exceeded"}}));
    EXPECT_EQ(post_deep("set_paused", nullptr),
              json({{"ok", false},
                    {"error", "invalid args `paused` for command `set_paused`: recursion limit "
                              "exceeded"}}));
    json settings = post_deep("get_settings", nullptr);
    EXPECT_EQ(settings["ok"], true) << settings;
    // Still answering, with nothing changed.
    EXPECT_EQ(eval(w, "return (await orlisk.invoke('get_app_state', {})).paused;"), false);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rig.live_config(), before);
}

// The process's thread count (/proc/self/status).
int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// A command of its own worker has one worker, not a thread per call: a page
// repeating a slow call (a model file hashed each time) has its calls wait
// their turn and answered in the order sent, and the threads grow by that
// one worker only.
TEST(CommandDispatch, CallsOfACommandOfItsOwnWorkerWaitTheirTurnInsteadOfEachStartingAThread) {
  CommandRig rig;
  // A medium model with the wrong content is hashed whole on every call.
  test::make_sparse_file(rig.dir.path() / "Orlisk" / "models" / "ggml-medium-q5_0.bin",
                         std::uintmax_t{128} << 20);
  constexpr int kCalls = 8;
  std::mutex mu;
  std::vector<std::string> replies;  // guarded by mu
  const int before = thread_count();
  for (int i = 0; i < kCalls; ++i) {
    shell::CommandCall call = test::make_call("model_status_for", {{"size", "medium"}});
    call.reply = shell::CommandReply(call.name, [&mu, &replies, i](shell::CommandResult r) {
      std::lock_guard lock(mu);
      replies.push_back(std::to_string(i) + (r ? " " + r->text() : " ERR:" + r.error()));
    });
    ASSERT_TRUE(dispatch_command(rig.program, std::move(call)));
  }
  int most = thread_count();
  ASSERT_TRUE(test::wait_until([&] {
    most = std::max(most, thread_count());
    std::lock_guard lock(mu);
    return replies.size() == kCalls;
  }));
  // The one worker; a sanitizer's runtime may start a thread of its own
  // meanwhile. A thread per call would have added eight.
  EXPECT_LE(most, before + 2);
  const std::string status = R"({"size":"medium","filename":"ggml-medium-q5_0.bin","ready":false})";
  std::vector<std::string> want;
  for (int i = 0; i < kCalls; ++i) want.push_back(std::to_string(i) + " " + status);
  std::lock_guard lock(mu);
  EXPECT_EQ(replies, want);
}

TEST(CommandPermissions, EveryCommandForTheFourWindowsOfTheAppsOriginOnly) {
  shell::AccessList acl = build_access_list();
  for (std::string_view cmd : app_command_names()) {
    SCOPED_TRACE(cmd);
    for (const char* label : {"settings", "history", "onboarding", "overlay"}) {
      EXPECT_TRUE(acl.allows(cmd, label, true)) << label;
      EXPECT_FALSE(acl.allows(cmd, label, false)) << label << " from a foreign origin";
    }
    for (const char* label : {"stranger", "Settings", "", "settings "}) {
      EXPECT_FALSE(acl.allows(cmd, label, true)) << label;
    }
    std::string upper(cmd);
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_FALSE(acl.allows(upper, "settings", true));
  }
  EXPECT_FALSE(acl.allows("plugin:dialog|open", "settings", true));
}

}  // namespace
}  // namespace orlisk
