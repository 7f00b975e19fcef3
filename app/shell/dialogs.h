// Native dialogs: a message box that does not wait, and a two-button
// question that waits for the answer.
//
//   show_message({.title = "Орлиск — база данных недоступна", .text = text,
//                 .kind = DialogKind::Warning});                 // returns at once
//   bool yes = ask({.title = "Орлиск — доступно обновление", .text = question,
//                   .kind = DialogKind::Info, .yes_label = "Обновить",
//                   .no_label = "Позже"});                      // blocks a worker
//
// Neither has a parent window. Thread rule: both may be called from any
// thread. ask() from a worker posts the dialog to the UI thread and waits;
// on the UI thread it runs a nested loop until the answer.
#pragma once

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

// Shows the question and waits. True only when the yes button was pressed;
// the no button, closing the dialog (frame, Esc) and an event loop that is
// not running or ends meanwhile all give false.
bool ask(QuestionDialog dialog);

}  // namespace orlisk::shell
