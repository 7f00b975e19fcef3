/*
 * Drives the dialogs through a running event loop. The test body opens a dialog from a worker or
 * through the UI thread, polls shown_dialog until it appears, answers it with act and then checks
 * the value that comes back. Dialogs are looked up as whatever is currently shown, so one has to
 * be gone before the next is opened. After run_app_test returns there is no loop, and the last
 * checks cover calls made in that state.
 */
#include "app/shell/dialogs.h"

#include <gtest/gtest.h>

#include <future>

#include "app/platform/ui_thread.h"
#include "app/shell/app.h"
#include "support/app_runner.h"
#include "support/dialog_probe.h"

namespace orlisk::shell {
namespace {

using test::answer_dialog;
using Action = test::DialogAction;
using test::shown_dialog;
using Shown = test::ShownDialog;

// A failed ASSERT returns from the enclosing function, here act alone; the test body carries on
// after it.
void act(Action a) { ASSERT_TRUE(answer_dialog(a)); }

TEST(Dialogs, QuestionFromAWorkerWaitsForTheAnswer) {
  App app = App::create({.app_id = test::unique_app_id("dialogs")});
  // The text carries printf directives and markup on purpose: it must be shown letter for letter,
  // not formatted or parsed.
  const QuestionDialog q{.title = "Орлиск — доступно обновление",
                         .text = "Доступна новая версия Орлиск 1.2.3. Установить сейчас? %s %d <b>&amp;</b>",
                         .kind = DialogKind::Info,
                         .yes_label = "Обновить",
                         .no_label = "Позже"};
  // Pressing the yes button is the one action that gives true; closing the frame or pressing
  // Escape counts as no.
  const std::vector<std::pair<Action, bool>> cases = {
      {Action::Yes, true}, {Action::No, false}, {Action::CloseFrame, false}, {Action::Escape, false}};
  int code = test::run_app_test(app, [&](App&) {
    for (const auto& [action, want] : cases) {
      SCOPED_TRACE(static_cast<int>(action));
      // ask blocks until the answer, so it gets a thread of its own and leaves the body free to
      // give that answer.
      auto answer = std::async(std::launch::async, [&] { return ask(q); });
      std::optional<Shown> s;
      ASSERT_TRUE(test::wait_until([&] { return (s = shown_dialog()).has_value(); }));
      EXPECT_EQ(s->title, q.title);
      EXPECT_EQ(s->text, q.text);
      EXPECT_EQ(s->buttons, (std::vector<std::string>{"Позже", "Обновить"}));
      EXPECT_FALSE(s->markup);
      EXPECT_FALSE(s->grabs_input);
      act(action);
      EXPECT_EQ(answer.get(), want);
      // Without this wait the next round could find the old dialog and answer that one.
      ASSERT_TRUE(test::wait_until([&] { return !shown_dialog(); }));
    }
  });
  EXPECT_EQ(code, 0);
}

TEST(Dialogs, MessageBoxDoesNotWaitAndAQuestionOpenAtExitAnswersNo) {
  App app = App::create({.app_id = test::unique_app_id("dialogs")});
  // Declared outside the body because a future from std::async waits in its destructor. Inside, it
  // would wait for an answer nobody gives, and the body could not end.
  std::future<bool> pending;
  int code = test::run_app_test(app, [&](App&) {
    ASSERT_TRUE(show_message({.title = "Орлиск — база данных недоступна",
                              .text = "Не удалось открыть базу данных:\ndisk I/O error",
                              .kind = DialogKind::Warning}));
    std::optional<Shown> s;
    ASSERT_TRUE(test::wait_until([&] { return (s = shown_dialog()).has_value(); }));
    EXPECT_EQ(s->title, "Орлиск — база данных недоступна");
    EXPECT_EQ(s->text, "Не удалось открыть базу данных:\ndisk I/O error");
    EXPECT_FALSE(s->markup);
    EXPECT_FALSE(s->grabs_input);
    act(Action::Yes);  // any response closes it
    ASSERT_TRUE(test::wait_until([&] { return !shown_dialog(); }));
    // This question is left open; the end of the loop has to release the worker, or pending.get()
    // below would hang.
    pending = std::async(std::launch::async, [] {
      return ask({.title = "q", .text = "left open", .yes_label = "y", .no_label = "n"});
    });
    ASSERT_TRUE(test::wait_until([&] { return shown_dialog().has_value(); }));
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(pending.get());
  // With the loop gone nothing can be shown, and the call reports that by returning false.
  EXPECT_FALSE(show_message({.title = "late", .text = "no loop"}));
}

// The event loop never waits for the user: asked on the UI thread, the
// blocking form refuses at once, and the callback form answers later.
TEST(Dialogs, TheUiThreadNeverWaitsForAnAnswer) {
  App app = App::create({.app_id = test::unique_app_id("dialogs")});
  int code = test::run_app_test(app, [&](App&) {
    // The optional tells a refusal, which sets false, from a closure that never ran.
    std::optional<bool> blocking;
    ASSERT_TRUE(run_on_ui_void([&] { blocking = ask({.title = "q", .text = "t", .yes_label = "y", .no_label = "n"}); }));
    EXPECT_EQ(blocking, false);
    EXPECT_FALSE(shown_dialog());

    // The callback fires on another thread after the closure below has returned, so promises carry
    // its results over. Both are captured by reference, and the get calls at the end keep this
    // scope alive until they are set.
    std::promise<bool> answered;
    std::promise<bool> answered_on_ui;
    bool posted = false;
    ASSERT_TRUE(run_on_ui_void([&] {
      posted = ask_async({.title = "q", .text = "t", .yes_label = "y", .no_label = "n"},
                         [&](bool yes) {
                           answered_on_ui.set_value(on_ui_thread());
                           answered.set_value(yes);
                         });
    }));
    EXPECT_TRUE(posted);
    ASSERT_TRUE(test::wait_until([&] { return shown_dialog().has_value(); }));
    act(Action::Yes);
    EXPECT_TRUE(answered.get_future().get());
    EXPECT_TRUE(answered_on_ui.get_future().get());
  });
  EXPECT_EQ(code, 0);
  // With no loop the callback still hears "no", at once.
  std::optional<bool> late;
  // The callback has to run before ask_async returns, since the next check reads late without
  // waiting.
  EXPECT_FALSE(ask_async({.title = "late"}, [&](bool yes) { late = yes; }));
  EXPECT_EQ(late, false);
}

}  // namespace
}  // namespace orlisk::shell
