#include "app/shell/dialogs.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>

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

GtkWidget* make_dialog(const std::string& title, const std::string& text, DialogKind kind,
                       GtkButtonsType buttons) {
  // The text goes through "%s", never as a format or as markup.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(kind),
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

// The answer of a question asked from a worker.
struct Answer {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool yes = false;
  void set(bool value) {
    std::lock_guard lock(mu);
    if (done) return;
    done = true;
    yes = value;
    cv.notify_all();
  }
};

}  // namespace

bool show_message(MessageDialog d) {
  return post_to_ui([d = std::move(d)] {
    GtkWidget* dialog = make_dialog(d.title, d.text, d.kind, GTK_BUTTONS_OK);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  });
}

bool ask(QuestionDialog q) {
  if (on_ui_thread()) {
    if (!ui_loop_running()) return false;
    GtkWidget* dialog = make_question(q);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == kYes;
  }
  // The waiter's share of the answer travels with the dialog; whoever drops
  // it unanswered (the loop ending before the task ran or while the dialog
  // was open) answers "no".
  struct Waiter {
    std::shared_ptr<Answer> answer;
    ~Waiter() { answer->set(false); }
  };
  auto answer = std::make_shared<Answer>();
  std::unique_ptr<Waiter> waiter(new Waiter{answer});
  bool posted = post_to_ui([waiter = std::move(waiter), q = std::move(q)]() mutable {
    GtkWidget* dialog = make_question(q);
    Waiter* w = waiter.release();
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                       static_cast<Waiter*>(data)->answer->set(response == kYes);
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     w);
    g_signal_connect(dialog, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer data) { delete static_cast<Waiter*>(data); }),
                     w);
    gtk_widget_show(dialog);
  });
  if (!posted) return false;
  std::unique_lock lock(answer->mu);
  answer->cv.wait(lock, [&] { return answer->done; });
  return answer->yes;
}

}  // namespace orlisk::shell
