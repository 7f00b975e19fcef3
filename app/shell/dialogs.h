// Native dialogs: a message box that does not wait, and a two-button
// question whose answer only the asking thread waits for.
//
//   show_message({.title = "Орлиск — база данных недоступна", .text = text,
//                 .kind = DialogKind::Warning});                 // returns at once
//   bool yes = ask({.title = "Орлиск — доступно обновление", .text = question,
//                   .kind = DialogKind::Info, .yes_label = "Обновить",
//                   .no_label = "Позже"});            // on a worker: waits there
//
// Neither dialog has a parent window and neither is modal: every other window
// of the program keeps taking input while one is open, and the event loop
// never waits for an answer. Titles and texts are shown as plain text, never
// as markup or format strings.
//
// Thread rule: every function may be called from any thread; ask() waits, so
// it belongs on a worker (on the UI thread it refuses and answers false).
#pragma once

#include <functional>
#include <string>

namespace orlisk::shell {

enum class DialogKind { Info, Warning, Error };

struct MessageDialog {
  std::string title;
  std::string text;
  DialogKind kind = DialogKind::Info;
};

struct QuestionDialog {
  std::string title;
  std::string text;
  DialogKind kind = DialogKind::Info;
  std::string yes_label;
  std::string no_label;
};

// Shows a box with one OK button and returns at once; the box closes itself
// when answered. False when the event loop is not running.
bool show_message(MessageDialog dialog);

// Shows the question and returns at once. on_answer runs exactly once: on
// the UI thread with true only when the yes button was pressed, with false
// for the no button or closing the dialog (frame, Esc); with false on the
// calling thread when the event loop is not running (the result is then
// false), and with false when the loop ends while the question is open.
bool ask_async(QuestionDialog dialog, std::move_only_function<void(bool)> on_answer);

// Shows the question and blocks the calling worker until it is answered, as
// ask_async. False for every negative answer, when the event loop is not
// running, and at once without a dialog when called on the UI thread (which
// must never wait for the user).
bool ask(QuestionDialog dialog);

}  // namespace orlisk::shell
