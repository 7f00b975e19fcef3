#include "app/shell/dialogs.h"

#include <gtk/gtk.h>

#include <memory>

#include "app/platform/one_shot.h"
#include "app/platform/ui_thread.h"

namespace orlisk::shell {
namespace {

constexpr int kYes = 1;
constexpr int kNo = 2;

GtkMessageType message_type(DialogKind kind) {
  switch (kind) {
    case DialogKind::Warning:
      return GTK_MESSAGE_WARNING;
    case DialogKind::Error:
      return GTK_MESSAGE_ERROR;
    case DialogKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// A parentless, non-modal box: a modal one without a parent would take the
// input of every window of the program until it is answered.
GtkWidget* make_dialog(const std::string& title, const std::string& text, DialogKind kind,
                       GtkButtonsType buttons) {
  // The text goes through "%s", never as a format or as markup.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, message_type(kind),
                                             buttons, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  return dialog;
}

GtkWidget* make_question(const QuestionDialog& q) {
  GtkWidget* dialog = make_dialog(q.title, q.text, q.kind, GTK_BUTTONS_NONE);
  gtk_dialog_add_button(GTK_DIALOG(dialog), q.no_label.c_str(), kNo);
  gtk_dialog_add_button(GTK_DIALOG(dialog), q.yes_label.c_str(), kYes);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), kNo);
  return dialog;
}

// The pending answer of one question. Whoever destroys it unanswered (the
// loop ending before the dialog was made, or the dialog going away without a
// response) answers "no", so the asker always hears back exactly once.
class PendingAnswer {
 public:
  explicit PendingAnswer(std::move_only_function<void(bool)> on_answer)
      : on_answer_(std::move(on_answer)) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() { answer(false); }

  void answer(bool yes) {
    if (!on_answer_) return;
    auto fn = std::move(on_answer_);
    on_answer_ = nullptr;
    fn(yes);
  }

 private:
  std::move_only_function<void(bool)> on_answer_;
};

}  // namespace

bool show_message(MessageDialog d) {
  return post_to_ui([d = std::move(d)] {
    GtkWidget* dialog = make_dialog(d.title, d.text, d.kind, GTK_BUTTONS_OK);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  });
}

bool ask_async(QuestionDialog q, std::move_only_function<void(bool)> on_answer) {
  auto pending = std::make_unique<PendingAnswer>(std::move(on_answer));
  return post_to_ui([pending = std::move(pending), q = std::move(q)]() mutable {
    GtkWidget* dialog = make_question(q);
    // The dialog owns the pending answer from here on; "destroy" frees it.
    PendingAnswer* p = pending.release();
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                       static_cast<PendingAnswer*>(data)->answer(response == kYes);
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     p);
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       delete static_cast<PendingAnswer*>(data);
                     }),
                     p);
    gtk_widget_show(dialog);
  });
}

bool ask(QuestionDialog q) {
  if (on_ui_thread()) return false;
  auto answer = std::make_shared<OneShot<bool>>();
  bool posted = ask_async(std::move(q), [answer](bool yes) { answer->set(yes); });
  if (!posted) return false;
  return answer->wait().value_or(false);
}

}  // namespace orlisk::shell
