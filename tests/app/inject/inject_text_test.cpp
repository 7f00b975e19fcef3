// Injection into a focused GTK window on the test desktop: typing, pasting
// through the clipboard with the earlier text put back, the typing fallback,
// and the foreground program's name.
#include "app/inject/inject_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/inject/injection_gate.h"
#include "app/inject/key_sender.h"
#include "app/platform/clipboard.h"
#include "app/platform/x11/foreground_app.h"
#include "app/platform/x11/x11_key_sender.h"
#include "support/clipboard_manager.h"
#include "support/command.h"
#include "support/log_capture.h"
#include "support/slow_clipboard_owner.h"
#include "support/target_window.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

using namespace std::chrono_literals;

// Cyrillic letters and the dash lie outside ASCII, so a sender that handles bytes or plain
// keyboard letters one by one could not produce this text.
const std::string kDictated = "Привет, ёжик — test";

// A sender whose paste and typing can be made to fail; the rest goes to
// the real X11 sender.
class ScriptedSender : public KeySender {
 public:
  // Both flags are read at each call, so a test sets them after construction and before
  // inject_text.
  bool paste_fails = false;
  bool typing_fails = false;
  // While this is empty the real keyboard is asked instead, so an empty list does not script
  // "nothing held".
  std::vector<std::string> held;  // the user's modifiers, held throughout when set
  // Counts attempts, not successes: the counter goes up before the refusal is decided. A sum of
  // zero for both counters therefore proves that no key route was even tried.
  int pastes = 0;
  int typings = 0;

  Status send_paste() override {
    ++pastes;
    // Refuses before the X11 sender is reached, so a refused paste puts nothing in the window and
    // whatever appears there came from typing.
    if (paste_fails) return fail("paste refused");
    return x11_.send_paste();
  }
  Status type_unicode(std::string_view text) override {
    ++typings;
    if (typing_fails) return fail("typing refused");
    return x11_.type_unicode(text);
  }
  Result<std::vector<std::string>> held_modifiers() override {
    // Every probe gets the same list, so a wait on these keys can end by its time limit or by a
    // quit, but not by a release.
    if (!held.empty()) return held;
    return x11_.held_modifiers();
  }

 private:
  X11KeySender x11_;
};

// Each test gets its own window and so starts with an empty entry. Tests that loop over cases keep
// one window, and the text of earlier cases stays in it.
class InjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp with window_ still null; gtest then does not run the test body,
    // which uses it unchecked.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under scripts/with-desktop)";
    window_ = std::make_unique<test::TargetWindow>();
    ASSERT_TRUE(window_->focused()) << "the test window did not get the focus";
  }

  // Gives the clipboard to xclip (another program) holding `text`.
  static bool clipboard_from_other_program(const std::string& text, const char* type = nullptr) {
    // printf %s adds no newline, so the text can later be compared exactly; the quoting keeps
    // spaces and non-ASCII text one shell argument.
    std::string cmd = "printf %s " + test::shell_quote(text) + " | xclip -selection clipboard";
    if (type) cmd += std::string(" -t ") + type;
    // xclip stays in the background to serve the selection. With its output sent to /dev/null it
    // does not hold open a pipe that a reader of the command would wait on.
    if (!test::run_command(cmd + " -i >/dev/null 2>&1")) return false;
    // Contents of another type cannot be confirmed by the text read below, so the command's
    // success is the only sign here.
    if (type) return true;
    // Polls every 20 ms, for up to 3 s, until this program itself reads the new text. Starting
    // earlier could make the injection save the contents from before xclip took over.
    for (auto until = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < until;) {
      if (auto r = test_read_clipboard_text(); r && *r == text) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // The clipboard text as another program reads it.
  static std::optional<std::string> clipboard_seen_by_other_program() {
    // The time limit ends the read after 5 s if the clipboard's owner never answers, instead of
    // hanging the test.
    return test::run_command("timeout 5 xclip -selection clipboard -o");
  }

  // Key events may reach the entry after the sender has returned, so this waits up to 3 s. The
  // whole text must match, not just a part of it.
  bool entry_shows(const std::string& text) {
    return window_->spin_until([&] { return window_->text() == text; }, 3s);
  }

  std::unique_ptr<test::TargetWindow> window_;
};

TEST_F(InjectTest, TypesCyrillicAndDashes) {
  X11KeySender sender;
  Status typed;
  // Calls the sender directly, without inject_text, so the clipboard plays no part. The result is
  // read right after, which relies on run_worker returning only once the body is done.
  window_->run_worker([&] { typed = sender.type_unicode(kDictated); });
  ASSERT_TRUE(typed.has_value()) << typed.error().chain();
  EXPECT_TRUE(entry_shows(kDictated)) << window_->text();
}

TEST_F(InjectTest, PastesAndPutsTheEarlierTextBack) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  ScriptedSender sender;
  Status injected;
  std::optional<std::string> after;
  window_->run_worker([&] {
    // A failed ASSERT inside the lambda leaves only the lambda: the checks after run_worker still
    // run, with `after` empty.
    ASSERT_TRUE(clipboard_from_other_program("earlier text"));
    injected = inject_text(sender, kDictated);
    // Read as soon as inject_text returns, so the earlier text has to be back by then and not at
    // some later moment.
    after = clipboard_seen_by_other_program();
  });
  ASSERT_TRUE(injected.has_value()) << injected.error().chain();
  EXPECT_TRUE(entry_shows(kDictated)) << window_->text();
  EXPECT_EQ(after, "earlier text");
  // One paste and no typing show that the text came through the clipboard; the entry alone would
  // look the same either way.
  EXPECT_EQ(sender.pastes, 1);
  EXPECT_EQ(sender.typings, 0);
}

TEST_F(InjectTest, FailedPasteFallsBackToTyping) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  ScriptedSender sender;
  sender.paste_fails = true;
  Status injected;
  std::optional<std::string> after;
  window_->run_worker([&] {
    ASSERT_TRUE(clipboard_from_other_program("earlier text"));
    injected = inject_text(sender, kDictated);
    after = clipboard_seen_by_other_program();
  });
  ASSERT_TRUE(injected.has_value()) << injected.error().chain();
  EXPECT_TRUE(entry_shows(kDictated)) << window_->text();
  EXPECT_EQ(after, "earlier text");
  EXPECT_EQ(sender.typings, 1);
}

TEST_F(InjectTest, FailedTypingRestoresTheClipboardAndFails) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  ScriptedSender sender;
  // With both routes refused ahead of the X11 sender, the entry must stay empty, and the clipboard
  // must be restored on the error path too.
  sender.paste_fails = sender.typing_fails = true;
  Status injected;
  std::optional<std::string> after;
  window_->run_worker([&] {
    ASSERT_TRUE(clipboard_from_other_program("earlier text"));
    injected = inject_text(sender, kDictated);
    after = clipboard_seen_by_other_program();
  });
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(injected.error().outermost(), "unicode typing fallback failed");
  // The chain runs from the outermost context to the cause. The cause is the typing refusal; the
  // paste refusal that led to the fallback does not appear.
  EXPECT_EQ(injected.error().chain(), "unicode typing fallback failed: typing refused");
  EXPECT_EQ(after, "earlier text");
  EXPECT_EQ(window_->text(), "");
}

// A modifier the user keeps down holds the paste back: past the wait the
// text is left on the clipboard in place of the earlier contents, for a
// paste by hand; a quit during the wait leaves the clipboard alone.
TEST_F(InjectTest, AHeldBackTextIsLeftOnTheClipboardUnlessTheProgramQuits) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  struct Case {
    const char* name;
    bool quitting;
    int kind;
    std::string message;
    std::string clipboard;
  };
  // The first case really waits the full 2000 ms. In the second the gate is already closed, so the
  // wait ends at 0 ms and the earlier text stays.
  const Case cases[] = {
      {"held past the wait", false, kInjectLeftOnClipboard,
       "modifier keys still held after 2000 ms: Control_L; the text is left on the clipboard",
       kDictated},
      {"the program quits", true, kInjectKeysHeld, "modifier keys still held after 0 ms: Control_L",
       "earlier text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSender sender;
    sender.held = {"Control_L"};
    Status injected;
    std::optional<std::string> after;
    window_->run_worker([&] {
      ASSERT_TRUE(clipboard_from_other_program("earlier text"));
      // No run is in progress yet, so a zero wait is enough to close the gate, and the result is
      // not needed.
      if (c.quitting) (void)close_injection_gate(0ms);
      injected = inject_text(sender, kDictated);
      // The gate is state shared by the whole process: left closed, it would turn away the
      // injections of later tests.
      test_reopen_injection_gate();
      after = clipboard_seen_by_other_program();
    });
    ASSERT_FALSE(injected.has_value());
    EXPECT_EQ(injected.error().kind, c.kind);
    EXPECT_EQ(injected.error().chain(), c.message);
    EXPECT_EQ(after, c.clipboard);
    // Held keys stop the typing fallback as well as the paste.
    EXPECT_EQ(sender.pastes + sender.typings, 0);
    EXPECT_EQ(window_->text(), "");
  }
}

TEST_F(InjectTest, BlankTextTouchesNothing) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  ScriptedSender sender;
  Status injected;
  std::optional<std::string> after;
  window_->run_worker([&] {
    ASSERT_TRUE(clipboard_from_other_program("earlier text"));
    // The no-break space is two bytes in UTF-8 and must count as blank like the ASCII whitespace.
    // Blank text is a success, not an error.
    injected = inject_text(sender, " \n\t\u00a0 ");
    after = clipboard_seen_by_other_program();
  });
  EXPECT_TRUE(injected.has_value());
  EXPECT_EQ(after, "earlier text");
  EXPECT_EQ(sender.pastes + sender.typings, 0);
}

// What the user copied comes back whatever it was: an image, HTML, files.
TEST_F(InjectTest, NonTextClipboardContentsArePutBack) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  struct Case {
    const char* type;
    std::string data;
  };
  // The explicit length 16 (8 signature bytes, 4 length bytes, 4 letters) is needed because the
  // literal contains zero bytes; without it the string would end after 8. With the filler the
  // image is 200016 bytes.
  const Case cases[] = {
      {"image/png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(200000, '\x7f')},
      {"text/html", "<b>жирный</b> текст"},
      {"text/uri-list", "file:///tmp/a%20b.txt\r\n"},
  };
  // Grows by one dictation per case because the window is shared: in the third case the entry must
  // hold the text three times.
  std::string shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    shown += kDictated;
    ScriptedSender sender;
    Status injected;
    std::optional<std::string> after, targets;
    test::TempDir dir;
    const auto file = dir.path() / "data";
    // The temporary stream closes at the end of this statement, so the data is on disk before
    // xclip reads it. A file is used because zero bytes cannot pass through a shell argument.
    std::ofstream(file, std::ios::binary) << c.data;
    window_->run_worker([&] {
      ASSERT_TRUE(test::run_command("xclip -selection clipboard -t " + std::string(c.type) +
                                    " -i " + test::shell_quote(file.string()) +
                                    " >/dev/null 2>&1"));
      // There is no text to poll for here, so a fixed pause gives xclip time to take the
      // selection.
      std::this_thread::sleep_for(100ms);
      injected = inject_text(sender, kDictated);
      after = test::run_command("timeout 5 xclip -selection clipboard -t " + std::string(c.type) +
                                " -o");
      targets = test::run_command("timeout 5 xclip -selection clipboard -t TARGETS -o");
    });
    ASSERT_TRUE(injected.has_value()) << injected.error().chain();
    EXPECT_TRUE(entry_shows(shown)) << window_->text();
    EXPECT_EQ(after, c.data);
    ASSERT_TRUE(targets);
    EXPECT_NE(targets->find(c.type), std::string::npos) << *targets;
    EXPECT_EQ(targets->find("UTF8_STRING"), std::string::npos) << *targets;  // not the dictation
  }
}

// After a dictation the program owns the restored clipboard; at quit it
// hands it to the clipboard manager, so the user's copy outlives it.
TEST_F(InjectTest, TheClipboardGoesToTheClipboardManagerAtQuit) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  test::ClipboardManager manager;
  ASSERT_TRUE(manager.ok()) << "another clipboard manager runs on this display";
  ClipboardContents kept;
  kept.targets.push_back({"text/html", "text/html", 8, "<i>копия</i>"});
  kept.targets.push_back({"UTF8_STRING", "UTF8_STRING", 8, "копия"});
  // Makes this program the clipboard's owner directly, the state a dictation leaves behind,
  // without running one.
  window_->run_worker([&] { ASSERT_TRUE(write_clipboard_contents(kept).has_value()); });
  store_clipboard_for_exit();  // the quit sequence, on the UI thread
  EXPECT_EQ(manager.saves(), 1);
  EXPECT_TRUE(manager.owns_clipboard());
  std::optional<std::string> html, text;
  window_->run_worker([&] {
    html = test::run_command("timeout 5 xclip -selection clipboard -t text/html -o");
    text = test::run_command("timeout 5 xclip -selection clipboard -o");
  });
  // Both forms must survive the hand-over, the HTML as well as the plain text.
  EXPECT_EQ(html, "<i>копия</i>");
  EXPECT_EQ(text, "копия");
}

// An owner that gives each of its three targets 400 ms after the one
// before (or never) does not make the whole read run out of time: every
// target is asked at once and waited for on its own; what came within the
// read budget is put back, and one warning says the rest was not kept.
TEST_F(InjectTest, ASlowClipboardOwnerKeepsWhatCameInTimeAndSaysSo) {
  if (!test::have_program("xclip")) GTEST_SKIP() << "xclip is needed";
  struct Case {
    const char* name;
    // Empty means that the owner never answers.
    std::optional<std::chrono::milliseconds> delay;
    std::optional<std::string> text_after;  // UTF8_STRING once the paste is done
    bool html_after;
    std::string warning;
  };
  // The answers come at about 400, 800 and 1200 ms, and two are kept, so the image, last in the
  // list, is lost. In each warning kept, unanswered and too_large add up to offered: 2+1+0 and
  // 0+3+0. With nothing kept, the dictated text stays on the clipboard.
  const Case cases[] = {
      {"400 ms a target", 400ms, "медленный текст", true,
       "previous clipboard not kept in full offered=3 kept=2 unanswered=1 too_large=0"},
      {"never", std::nullopt, kDictated, false,
       "previous clipboard not kept in full offered=3 kept=0 unanswered=3 too_large=0"},
  };
  std::string shown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shown += kDictated;
    test::SlowClipboardOwner owner({{"UTF8_STRING", "медленный текст"},
                                    {"text/html", "<b>медленный</b>"},
                                    {"image/png", "\x89PNG slow"}},
                                   c.delay);
    ASSERT_TRUE(owner.ok());
    // Capturing starts before the injection and anew for each case, so the count of one warning
    // below covers this case alone.
    test::LogCapture logs;
    ScriptedSender sender;
    Status injected;
    std::optional<std::string> text_after, targets_after;
    window_->run_worker([&] {
      injected = inject_text(sender, kDictated);
      text_after = clipboard_seen_by_other_program();
      targets_after = test::run_command("timeout 5 xclip -selection clipboard -t TARGETS -o");
    });
    ASSERT_TRUE(injected.has_value()) << injected.error().chain();
    EXPECT_TRUE(entry_shows(shown)) << window_->text();
    EXPECT_EQ(owner.data_requests(), 3);  // all three asked, none waiting for another
    EXPECT_EQ(text_after, c.text_after);
    ASSERT_TRUE(targets_after);
    EXPECT_EQ(targets_after->find("text/html") != std::string::npos, c.html_after) << *targets_after;
    EXPECT_EQ(targets_after->find("image/png"), std::string::npos) << *targets_after;
    auto warned = logs.matching("previous clipboard not kept");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0].find(" WARN orlisk_lib::inject: " + c.warning), std::string::npos)
        << warned[0];
  }
}

TEST_F(InjectTest, ForegroundAppIsTheWindowsProgram) {
  std::optional<std::string> exe;
  window_->run_worker([&] { exe = foreground_app_exe(); });
  // The focused window belongs to this test, so the expected name is that of the running test
  // binary, shortened by the program's own exe_file_name.
  EXPECT_EQ(exe, exe_file_name(std::filesystem::read_symlink("/proc/self/exe").string()));
}

// Uses no fixture, so no window is created and no UI loop is there to reach the clipboard.
TEST(InjectWithoutUi, ClipboardUnreachableSendsNothing) {
  ScriptedSender sender;
  auto injected = inject_text(sender, "hello");
  ASSERT_FALSE(injected.has_value());
  EXPECT_EQ(injected.error().chain(),
            "failed to set clipboard for injection: no UI loop to reach the clipboard");
  // Unlike a refused paste, a clipboard that cannot be set does not lead to typing: the run fails
  // before any key is sent.
  EXPECT_EQ(sender.pastes + sender.typings, 0);
}

}  // namespace
}  // namespace orlisk
