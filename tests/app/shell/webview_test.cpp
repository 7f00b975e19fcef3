// The webview layer end to end: real windows under Xvfb, real pages from the
// embedded table, the bridge in both directions.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/shell/app.h"
#include "app/shell/bridge.h"
#include "support/app_runner.h"

namespace orlisk::shell {
namespace {

using test::run_app_test;
using test::unique_app_id;
using test::wait_for_page;
using test::wait_until;

// What the native side saw of the calls.
struct Seen {
  // Guards `calls`, which the command handler fills and the tests read.
  std::mutex mu;
  std::vector<CommandCall> calls;
};

// Builds an app whose handler records the calls that pass the access list and then answers by
// name: "echo" returns its arguments, "fail" returns an error text, and other names are declined.
// The handler keeps a reference to `seen`, so `seen` has to be declared before the app and outlive
// it.
App make_app(Seen& seen) {
  App app = App::create({.app_id = unique_app_id("webview")});
  AccessList acl;
  for (const char* cmd : {"echo", "fail", "nope", "core:event|listen", "core:event|unlisten",
                          "core:window|close"}) {
    // A window with another label, such as "stranger", may use none of these commands. "nope" is
    // listed although the handler does not know it, so that it gets past the access check and is
    // turned down by the handler itself.
    acl.allow(cmd, {"main", "second", "overlay"});
  }
  app.set_access_list(std::move(acl));
  app.set_command_handler([&seen](const CommandCall& call) {
    {
      std::lock_guard lock(seen.mu);
      seen.calls.push_back(call);
    }
    if (call.name == "echo") {
      call.reply.send(nlohmann::ordered_json(call.args));
    } else if (call.name == "fail") {
      call.reply.send(std::unexpected(std::string("Не удалось: \"причина\"")));
    } else {
      // The page then gets the text "Command nope not found".
      return false;
    }
    return true;
  });
  return app;
}

// The 400 by 300 inner size is what the snapshot test expects to find again.
Window open(App& app, std::string label, std::string url = "index.html#/settings") {
  Result<Window> w = app.create_window({.label = std::move(label), .url = std::move(url),
                                        .title = "test", .inner_size = {400, 300}});
  EXPECT_TRUE(w.has_value()) << (w ? "" : w.error().message);
  return *w;
}

// Runs `body` in the page as the body of an async function, so it may use await and hands its
// result back with return. The result arrives as JSON text and is parsed here. When the evaluation
// fails, the test is marked as failed and the caller gets a JSON null.
nlohmann::json eval_json(Window& w, const std::string& body) {
  Result<std::string> r = w.test_eval(body);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? nlohmann::json::parse(*r) : nlohmann::json();
}

// A page-side call: {ok, value} or {ok: false, error}.
std::string call_script(const std::string& cmd, const std::string& args_js) {
  // The command name goes in as a JSON string, which is also a valid JS literal, so quotes in it
  // cannot break the script. `args_js` is pasted as it stands, which lets a caller pass
  // expressions JSON cannot hold, such as `undefined` or a Uint8Array. Catching the rejection
  // turns a refused call into an ordinary value to compare.
  return "try { return {ok: true, value: await orlisk.invoke(" + nlohmann::json(cmd).dump() +
         ", " + args_js + ")}; } catch (e) { return {ok: false, error: e}; }";
}

TEST(Webview, InvokeRoundTripWithRussianTextAndQuotes) {
  Seen seen;
  App app = make_app(seen);
  // Mixes Cyrillic, both kinds of quotes, a backslash, a closing script tag and a null: text that
  // goes wrong if some step on the way there or back quotes it badly.
  const nlohmann::json args = {{"text", "Привет, \"мир\" — 'цитата' \\ </script>"},
                               {"n", 42},
                               {"list", {1, "два", nullptr}}};
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    Window second = open(a, "second", "index.html#/history");
    ASSERT_TRUE(wait_for_page(main));
    ASSERT_TRUE(wait_for_page(second));
    EXPECT_EQ(eval_json(main, call_script("echo", args.dump())),
              (nlohmann::json{{"ok", true}, {"value", args}}));
    EXPECT_EQ(eval_json(second, "return orlisk.label;"), "second");
    // A call without arguments reaches the handler as an empty object, not as null.
    EXPECT_EQ(eval_json(main, call_script("echo", "undefined")),
              (nlohmann::json{{"ok", true}, {"value", nlohmann::json::object()}}));
    // Only success is checked here; the raw bytes are compared below in the recorded call.
    EXPECT_EQ(eval_json(second, call_script("echo", "new Uint8Array([0, 1, 255])"))["ok"], true);
  });
  EXPECT_EQ(code, 0);
  std::lock_guard lock(seen.mu);
  // Three echo calls were made; reading orlisk.label is no command and leaves no record.
  ASSERT_EQ(seen.calls.size(), 3u);
  EXPECT_EQ(seen.calls[0].label, "main");
  EXPECT_EQ(seen.calls[0].origin, "orlisk://app");
  EXPECT_EQ(seen.calls[0].args, args);
  EXPECT_EQ(seen.calls[2].label, "second");
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(seen.calls[2].bytes, std::string("\x00\x01\xff", 3));
}

// A refusal has one of two texts. A name the access list does not hold at all is "not found",
// whichever window asks; a name it holds for other windows only is "not allowed by ACL". Names are
// compared exactly, so "Echo" and "echo " with a trailing space are both unknown.
TEST(Webview, RefusedAndUnknownCommandsGiveTheFrameworkTexts) {
  Seen seen;
  App app = make_app(seen);
  struct Case {
    std::string window;
    std::string cmd;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"main", "nope", "Command nope not found"},
      // Names the access list does not hold are no commands at all.
      {"main", "Echo", "Command Echo not found"},
      {"main", "echo ", "Command echo  not found"},
      {"stranger", "nope ", "Command nope  not found"},
      {"main", "fail", "Не удалось: \"причина\""},
      {"stranger", "echo", "Command echo not allowed by ACL"},
      {"stranger", "core:event|listen", "Command core:event|listen not allowed by ACL"},
  };
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    // make_app grants this label nothing, so even "echo" is refused here.
    Window stranger = open(a, "stranger");
    ASSERT_TRUE(wait_for_page(main));
    ASSERT_TRUE(wait_for_page(stranger));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.window + " " + c.cmd);
      Window& w = c.window == "main" ? main : stranger;
      EXPECT_EQ(eval_json(w, call_script(c.cmd, "{}")),
                (nlohmann::json{{"ok", false}, {"error", c.error}}));
    }
    // listen goes through the same check.
    EXPECT_EQ(eval_json(stranger, "try { await orlisk.listen('x', () => {}); return 'listening'; }"
                                  " catch (e) { return e; }"),
              "Command core:event|listen not allowed by ACL");
  });
  EXPECT_EQ(code, 0);
  std::lock_guard lock(seen.mu);
  // Only the allowed calls reached the handler.
  ASSERT_EQ(seen.calls.size(), 2u);
  // This call passed the access list and the handler declined it. The page sees the same wording
  // for "Echo", which never got this far.
  EXPECT_EQ(seen.calls[0].name, "nope");
  EXPECT_EQ(seen.calls[1].name, "fail");
}

// Sends awkward payloads as events to two windows and compares what each page collected with what
// was sent. Several payloads try to end the string or script that carries them and would set
// window.__pwned if they ran as code.
TEST(Webview, HostilePayloadsArriveByteExactAndRunNothing) {
  Seen seen;
  App app = make_app(seen);
  std::string big(1 << 20, 'x');
  // Scatters special characters through a 1 MiB text. As 997 leaves 1 when divided by 6,
  // successive steps take the six characters in turn: index 0 gets a double quote, 997 a single
  // quote, 1994 a backslash.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = "\"'\\<>\n"[i % 6];
  const std::vector<nlohmann::json> payloads = {
      "plain \"quotes\" and 'single'",
      "</script><script>window.__pwned = 1</script>",
      "line\u2028separator\u2029paragraph",
      "\"); window.__pwned = 1; (\"",
      "'); window.__pwned = 1; ('",
      "`${window.__pwned = 1}`",
      "back\\slash \\u0041 \\\"",
      "nul\u0000byte and emoji 🎙️ ё",
      big,
      nlohmann::json{{"state", "recording"}, {"level", 0.5}, {"nested", {"</script>", "\u2028"}}},
      nullptr,
      true,
      3.25,
  };
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    Window second = open(a, "second");
    ASSERT_TRUE(wait_for_page(main));
    ASSERT_TRUE(wait_for_page(second));
    // The script awaits listen before it returns true, so the listener is in place before the
    // first event is sent.
    const std::string collect =
        "window.got = []; await orlisk.listen('hostile', (e) => window.got.push(e.payload));"
        "return true;";
    ASSERT_EQ(eval_json(main, collect), true);
    ASSERT_EQ(eval_json(second, collect), true);
    for (const auto& p : payloads) ASSERT_TRUE(a.emit("hostile", nlohmann::ordered_json(p)));
    // App::emit reaches both windows, Window::emit only its own. Sent last, this one must also be
    // the last entry in main's list.
    ASSERT_TRUE(main.emit("hostile", "only main"));
    for (Window* w : {&main, &second}) {
      SCOPED_TRACE(w->label());
      // With 13 payloads, main waits for 14 events and second for 13.
      size_t want = payloads.size() + (w == &main ? 1 : 0);
      ASSERT_TRUE(wait_until([&] {
        return eval_json(*w, "return window.got.length;") == want;
      }));
      nlohmann::json got = eval_json(*w, "return window.got;");
      for (size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i], payloads[i]);
      }
      // typeof gives a string even for a variable that was never set, whereas undefined itself has
      // no JSON form.
      EXPECT_EQ(eval_json(*w, "return typeof window.__pwned;"), "undefined");
    }
    EXPECT_EQ(eval_json(main, "return window.got[window.got.length - 1];"), "only main");
  });
  EXPECT_EQ(code, 0);
}

// A message past the cap (such as a 1,000,000-row import, 82 MB of JSON) is
// refused before it is copied into the program: the bridge refuses it before
// posting it, and the window refuses one posted past it anyway by its length
// before copying its text, with the same text. A message of exactly the cap
// is posted and read.
TEST(Webview, AMessagePastTheSizeCapIsRefusedBeforeItIsRead) {
  Seen seen;
  App app = make_app(seen);
  // Both the bridge and the window must answer with exactly this text, so a page cannot tell which
  // of them refused.
  const std::string too_large =
      "invalid IPC message: larger than " + std::to_string(kMaxIpcMessageBytes) + " bytes";
  const std::string not_found = "Command nope not found";
  struct Case {
    const char* name;
    const char* fill;    // the character the argument repeats
    long over;           // the message's UTF-8 size less the cap
    bool raw;            // posted straight to the handler, past the bridge
    bool posted;         // whether a message left the page
    const std::string* answer;
  };
  // `over` has to be a whole number of fill characters, hence 2 for the two-byte letter. The
  // two-byte cases show that the cap counts UTF-8 bytes: their text has only about half as many
  // characters as the cap has bytes.
  const Case cases[] = {
      {"one-byte text at the cap", "x", 0, false, true, &not_found},
      {"one-byte text past the cap", "x", 1, false, false, &too_large},
      {"two-byte text at the cap", "ж", 0, false, true, &not_found},
      {"two-byte text past the cap", "ж", 2, false, false, &too_large},
      {"one-byte text posted past the bridge", "x", 1, true, true, &too_large},
      {"two-byte text posted past the bridge", "ж", 2, true, true, &too_large},
  };
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    ASSERT_TRUE(wait_for_page(main));
    // Counts what leaves the page: the bridge posts through this object.
    ASSERT_EQ(eval_json(main, R"JS(
      const channel = window.webkit.messageHandlers.orlisk;
      const post = channel.postMessage.bind(channel);
      window.__post = post;
      window.__posted = 0;
      channel.postMessage = (text) => { window.__posted++; return post(text); };
      return true;)JS"),
              true);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // {"cmd":"nope","args":{"t":"…"}} holds 30 bytes besides the fill.
      const long bytes = static_cast<long>(kMaxIpcMessageBytes) + c.over;
      // The Blob size is the UTF-8 size of one fill character, 1 for "x" and 2 for "ж", so the
      // repeat count brings the message to BYTES. A RAW message goes out through the saved
      // original function, which skips both the bridge's own check and the counting wrapper; that
      // is why the script raises the counter itself.
      const std::string script =
          "const FILL = " + nlohmann::json(c.fill).dump() + ", BYTES = " + std::to_string(bytes) +
          ", RAW = " + (c.raw ? "true" : "false") + R"JS(;
          const args = {t: FILL.repeat((BYTES - 30) / new Blob([FILL]).size)};
          const before = window.__posted;
          let answer;
          if (RAW) {
            window.__posted++;
            const text = JSON.stringify({cmd: "nope", args});
            answer = JSON.parse(await window.__post(text)).error;
          } else {
            try { await orlisk.invoke("nope", args); answer = "answered"; }
            catch (e) { answer = e; }
          }
          return {posted: window.__posted - before, answer};)JS";
      EXPECT_EQ(eval_json(main, script),
                (nlohmann::json{{"posted", c.posted ? 1 : 0}, {"answer", *c.answer}}));
    }
  });
  EXPECT_EQ(code, 0);
  std::lock_guard lock(seen.mu);
  EXPECT_EQ(seen.calls.size(), 2u);  // the two messages at the cap, read whole
}

TEST(Webview, EventsFromEightThreadsArriveCompleteAndInOrder) {
  Seen seen;
  App app = make_app(seen);
  constexpr int kThreads = 8;
  constexpr int kEach = 1000;
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    ASSERT_TRUE(wait_for_page(main));
    ASSERT_EQ(eval_json(main,
                        "window.last = {}; window.count = 0; window.disorder = 0;"
                        "await orlisk.listen('seq', (e) => {"
                        "  const {t, i} = e.payload;"
                        "  if ((window.last[t] ?? -1) !== i - 1) window.disorder++;"
                        "  window.last[t] = i; window.count++;"
                        "});"
                        "return true;"),
              true);
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
      // `t` is copied because the loop changes it while the threads run; `a` can be a reference
      // because the threads are joined within this body.
      senders.emplace_back([&a, t] {
        for (int i = 0; i < kEach; ++i) a.emit("seq", {{"t", t}, {"i", i}});
      });
    }
    for (auto& s : senders) s.join();
    // Waits for all 8000 events. A lost one would leave the count short, and a repeated or swapped
    // one would raise the disorder count.
    ASSERT_TRUE(wait_until(
        [&] { return eval_json(main, "return window.count;") == kThreads * kEach; }));
    EXPECT_EQ(eval_json(main, "return window.disorder;"), 0);
    nlohmann::json last = eval_json(main, "return window.last;");
    // Keys of a JS object are strings, so thread 3 is found under "3".
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(last[std::to_string(t)], kEach - 1);
  });
  EXPECT_EQ(code, 0);
}

// Reads in binary mode, so the bytes can be compared with what the app serves; a file that cannot
// be opened gives an empty string.
std::string read_source(const std::string& rel) {
  std::ifstream in(std::string(ORLISK_SOURCE_DIR) + "/" + rel, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The index page answers for the empty path, for its own name and for paths that name no file,
// both when a window opens and when a page fetches.
TEST(Webview, SchemeServesRootIndexAndUnknownPaths) {
  Seen seen;
  App app = make_app(seen);
  const std::string index = read_source("ui/index.html");
  const std::vector<std::pair<std::string, std::string>> urls = {
      {"root", ""}, {"index", "index.html"}, {"unknown", "no/such/page.html#/x"}};
  int code = run_app_test(app, [&](App& a) {
    for (const auto& [label, url] : urls) {
      SCOPED_TRACE(label);
      Result<Window> w = a.create_window({.label = label, .url = url});
      ASSERT_TRUE(w.has_value());
      ASSERT_TRUE(wait_for_page(*w));
      EXPECT_EQ(eval_json(*w, "return document.title;"), "Орлиск");
    }
    Window w = *a.get_window("root");
    // The page's own fetches go through the same table.
    EXPECT_EQ(eval_json(w, "return await (await fetch('/index.html')).text();"), index);
    EXPECT_EQ(eval_json(w, "return await (await fetch('/settings')).text();"), index);
    // Checks the type and length of the image, not its content. The expected value is a
    // two-element JSON array, like the one the script returns.
    EXPECT_EQ(eval_json(w, "const r = await fetch('/orlisk-icon.png');"
                           "return [r.headers.get('content-type'), (await r.arrayBuffer()).byteLength];"),
              (nlohmann::json{"image/png", read_source("ui/orlisk-icon.png").size()}));
  });
  EXPECT_EQ(code, 0);
}

TEST(Webview, PagesCannotLeaveTheAppOrigin) {
  Seen seen;
  App app = make_app(seen);
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    ASSERT_TRUE(wait_for_page(main));
    // A navigation would replace the page's global object and the marker with it, so finding the
    // marker later shows that the same document is still loaded.
    eval_json(main, "window.marker = 1; location.href = 'http://127.0.0.1:9/elsewhere'; return 0;");
    eval_json(main, "window.open('http://127.0.0.1:9/popup'); return 0;");
    // Nothing signals that a navigation did not happen, so the test gives one time to take effect
    // before it looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(eval_json(main, "return [location.origin, window.marker];"),
              (nlohmann::json{"orlisk://app", 1}));
    // A popup that had been let through would appear here as a second window.
    EXPECT_EQ(a.test_window_labels(), std::vector<std::string>{"main"});
  });
  EXPECT_EQ(code, 0);
}

TEST(Webview, ClosingTheLastWindowRaisesARefusableExitRequest) {
  Seen seen;
  App app = make_app(seen);
  std::mutex mu;
  std::vector<std::optional<int>> requests;
  // Records each exit request and refuses two kinds: the one without a code, raised when the last
  // window closes, and the one with code 9. Code 7 is let through and ends the loop.
  app.on_exit_requested([&](App&, ExitRequest& r) {
    std::lock_guard lock(mu);
    requests.push_back(r.code);
    if (!r.code || *r.code == 9) r.prevent();
  });
  std::atomic<bool> body_done{false};
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    Window second = open(a, "second");
    ASSERT_TRUE(wait_for_page(main));
    ASSERT_TRUE(main.close());
    // One window left: no request yet.
    ASSERT_TRUE(wait_until([&] { return a.test_window_labels().size() == 1; }));
    // The page closes its own window through the bridge.
    ASSERT_TRUE(wait_for_page(second));
    // The result is ignored, because the window that should deliver it is being closed.
    second.test_eval("orlisk.close(); return 0;");
    ASSERT_TRUE(wait_until([&] {
      std::lock_guard lock(mu);
      return requests.size() == 1;
    }));
    // Refused: the loop still runs tasks.
    EXPECT_TRUE(a.test_window_labels().empty());
    // A handle outlives its window; using it then gives an error that names the label.
    EXPECT_EQ(main.show().error().message, "window main not found");
    // The label is free again once its window has closed.
    Result<Window> again = a.create_window({.label = "main"});
    EXPECT_TRUE(again.has_value());
    // A request with a code can be refused as well.
    ASSERT_TRUE(a.exit(9));
    ASSERT_TRUE(wait_until([&] {
      std::lock_guard lock(mu);
      return requests.size() == 2;
    }));
    // The refused exit left the window open.
    EXPECT_TRUE(a.get_window("main").has_value());
    // A failed ASSERT returns from the body early and would leave this false, so the check after
    // the run shows that the body got to its end.
    body_done = true;
    a.exit(7);
  });
  EXPECT_TRUE(body_done);
  EXPECT_EQ(code, 7);
  std::lock_guard lock(mu);
  // The body's own exit(7) passed; the runner's later exit(0) came too late.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], std::nullopt);
  EXPECT_EQ(requests[1], 9);
  EXPECT_EQ(requests[2], 7);
}

TEST(Webview, ACommandThatThrowsEndsTheProcessWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the threadsafe style the child runs the test binary afresh up to this statement, so the app
  // starts in a process with no threads left over from earlier tests.
  EXPECT_EXIT(
      {
        Seen seen;
        App app = make_app(seen);
        app.set_command_handler([](const CommandCall&) -> bool {
          throw std::runtime_error("boom in a command");
        });
        run_app_test(app, [](App& a) {
          Window main = open(a, "main");
          wait_for_page(main);
          // make_app allows "echo" for main, so the call reaches the handler that throws.
          main.test_eval("orlisk.invoke('echo', {}); return 0;");
          // Keeps the body from ending before the failure does its work. If the process is still
          // alive after this, the exit with 0 below fails the expected status 101.
          std::this_thread::sleep_for(std::chrono::seconds(30));
        });
        std::exit(0);
      },
      testing::ExitedWithCode(101), "boom in a command");
}

TEST(Webview, MinimumSizeOfAResizableWindow) {
  Seen seen;
  App app = make_app(seen);
  int code = run_app_test(app, [&](App& a) {
    Result<Window> w = a.create_window({.label = "settings", .inner_size = {900, 600},
                                        .min_inner_size = LogicalSize{640, 480}});
    ASSERT_TRUE(w.has_value());
    // Logical and physical sizes can be compared directly because the test screen has scale 1.
    EXPECT_TRUE(wait_until([&] { return w->inner_size() == PhysicalSize{900, 600}; }));
    // Below the minimum in both directions, so each side is raised to it: 300x200 becomes 640x480.
    ASSERT_TRUE(w->set_size({300, 200}));
    EXPECT_TRUE(wait_until([&] { return w->inner_size() == PhysicalSize{640, 480}; }));
    ASSERT_TRUE(w->set_size({700, 500}));
    EXPECT_TRUE(wait_until([&] { return w->inner_size() == PhysicalSize{700, 500}; }));
  });
  EXPECT_EQ(code, 0);
}

// A window taller than the screen ran past its lower edge, and the buttons
// at the end of its page could not be reached. With fit_work_area it keeps
// what fits and is cut to the work area where not (its minimum too), frame
// included, and lies in it; a size asked for later is cut the same way.
TEST(Webview, AWindowLargerThanTheWorkAreaIsCutToIt) {
  Seen seen;
  App app = make_app(seen);
  int code = run_app_test(app, [&](App& a) {
    struct Case {
      const char* label;
      LogicalSize size;
      std::optional<LogicalSize> min;
      bool resizable;
      bool cut;
    };
    // The screen is 800 high. The first window, 680 high, fits with its frame and keeps its size;
    // the other two ask for 1400 and 1000 and must be cut, one of fixed size and one resizable.
    const Case cases[] = {
        {"main", {520, 680}, LogicalSize{480, 620}, false, false},
        {"second", {520, 1400}, LogicalSize{480, 1300}, false, true},
        {"overlay", {900, 1000}, LogicalSize{640, 900}, true, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      Result<Window> w = a.create_window({.label = c.label, .title = "test", .inner_size = c.size,
                                          .min_inner_size = c.min, .resizable = c.resizable,
                                          .fit_work_area = true});
      ASSERT_TRUE(w.has_value());
      Result<std::optional<MonitorGeometry>> mon = w->current_monitor();
      ASSERT_TRUE(mon && *mon);
      const PhysicalSize screen = (*mon)->size;
      // The frame lies on the screen.
      auto on_screen = [&] {
        Result<PhysicalPoint> at = w->test_outer_position();
        Result<PhysicalSize> outer = w->outer_size();
        return at && outer && at->x >= 0 && at->y >= 0 && at->x + outer->width <= screen.width &&
               at->y + outer->height <= screen.height;
      };
      // The outer height exceeds the inner one only once the window manager has added the frame,
      // so sizes read earlier would not include it.
      ASSERT_TRUE(wait_until([&] {
        Result<PhysicalSize> inner = w->inner_size();
        Result<PhysicalSize> outer = w->outer_size();
        return inner && outer && outer->height > inner->height && on_screen();
      })) << w->inner_size()->width << "x" << w->inner_size()->height;
      Result<PhysicalSize> inner = w->inner_size();
      // Both 520 and 900 fit the 1280 pixels of width, so only heights are cut.
      EXPECT_EQ(inner->width, c.size.width);
      if (c.cut) {
        // A cut window with its frame takes up the full height.
        EXPECT_EQ(w->outer_size()->height, screen.height);
      } else {
        EXPECT_EQ(inner->height, c.size.height);
      }
      if (c.resizable) {
        // The minimum is cut too: asked smaller, it stays where it was.
        ASSERT_TRUE(w->set_size({700, 500}));
        // The width 700 is above the minimum of 640 and is taken. The height 500 is not: the
        // minimum of 900 was itself cut to the height the window has now.
        EXPECT_TRUE(wait_until([&] { return w->inner_size() == PhysicalSize{700, inner->height}; }));
        ASSERT_TRUE(w->set_size({700, 2000}));
        EXPECT_TRUE(wait_until([&] { return w->inner_size() == PhysicalSize{700, inner->height}; }));
        EXPECT_TRUE(on_screen());
      }
    }
  });
  EXPECT_EQ(code, 0);
}

TEST(Webview, SnapshotShowsThePageRendered) {
  Seen seen;
  App app = make_app(seen);
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a, "main");
    ASSERT_TRUE(wait_for_page(main));
    Result<Snapshot> shot;
    // Dark theme: no channel of a pixel is bright.
    auto dark = [](uint32_t px) {
      // Tests the three low bytes of the pixel and ignores the top one. The lowest byte may be a
      // little brighter, so 0x101045 still counts as dark.
      return ((px >> 16) & 0xff) < 0x40 && ((px >> 8) & 0xff) < 0x40 && (px & 0xff) < 0x50;
    };
    // The first frames may still be blank while the page paints.
    ASSERT_TRUE(wait_until([&] {
      shot = main.test_snapshot();
      // The top left pixel stands for the background.
      return shot && !shot->pixels.empty() && dark(shot->pixels[0]);
    }));
    EXPECT_EQ(shot->width, 400);
    EXPECT_EQ(shot->height, 300);
    // Something besides the background is drawn: the heading's light text.
    ASSERT_TRUE(wait_until([&] {
      shot = main.test_snapshot();
      size_t light = 0;
      // Adds 1 for each pixel that is not dark; more than 200 of the 120,000 must be.
      for (uint32_t px : shot->pixels) light += !dark(px);
      return light > 200;
    }));
  });
  EXPECT_EQ(code, 0);
}

TEST(Webview, WindowGeometryInPhysicalPixels) {
  Seen seen;
  App app = make_app(seen);
  int code = run_app_test(app, [&](App& a) {
    // Created hidden, so that size and position can be set before the window is first shown.
    Result<Window> w = a.create_window({.label = "overlay", .url = "overlay.html",
                                        .inner_size = {220, 78}, .resizable = false,
                                        .decorations = false, .transparent = true,
                                        .always_on_top = true, .focus = false, .visible = false,
                                        .ignore_cursor_events = true});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->test_is_visible(), false);
    Result<std::optional<MonitorGeometry>> mon = w->current_monitor();
    ASSERT_TRUE(mon && *mon);
    EXPECT_EQ((*mon)->size, (PhysicalSize{1280, 800}));
    EXPECT_EQ((*mon)->position, (PhysicalPoint{0, 0}));
    EXPECT_EQ((*mon)->scale, 1.0);
    ASSERT_TRUE(w->set_size({250, 56}));
    // x = 515 centres the window: (1280 - 250) / 2.
    ASSERT_TRUE(w->set_position({515, 701}));
    ASSERT_TRUE(w->show());
    EXPECT_EQ(w->test_is_visible(), true);
    // Without decorations there is no frame, so the outer size must equal the size asked for.
    ASSERT_TRUE(wait_until([&] { return w->outer_size() == PhysicalSize{250, 56}; }))
        << w->outer_size()->width << "x" << w->outer_size()->height << " inner "
        << w->inner_size()->width << "x" << w->inner_size()->height;
    ASSERT_TRUE(wait_until([&] { return w->test_outer_position() == PhysicalPoint{515, 701}; }));
    // Growing and shrinking while mapped, as the overlay does for each state
    // (a shrink of a mapped window is not clamped to the old height).
    for (PhysicalSize size : {PhysicalSize{220, 78}, PhysicalSize{200, 56}, PhysicalSize{250, 56}}) {
      SCOPED_TRACE(size.width);
      ASSERT_TRUE(w->set_size({size.width, size.height}));
      EXPECT_TRUE(wait_until([&] { return w->inner_size() == size && w->outer_size() == size; }));
    }
    ASSERT_TRUE(wait_for_page(*w));
    // The page sets this mark on its root element; an event sent before the page listens could be
    // missed.
    ASSERT_TRUE(wait_until([&] {
      return w->test_eval("return 'listening' in document.documentElement.dataset;") ==
             std::string("true");
    }));
    ASSERT_TRUE(w->emit("overlay-update", {{"state", "recording"}, {"level", 0.5}}));
    // test_eval returns JSON text, so the expected class name carries its own quotes, just as the
    // boolean above is compared with the text true.
    EXPECT_TRUE(wait_until([&] {
      return w->test_eval("return document.getElementById('indicator').className;") ==
             std::string("\"indicator indicator--recording\"");
    }));
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace orlisk::shell
