/*
 * Looks at and answers the GTK message box from a test's thread. Both public functions hand a
 * lambda to the UI thread, which finds the box afresh and copies out plain values, so no widget
 * pointer leaves that thread.
 */
#include "support/dialog_probe.h"

#include <gtk/gtk.h>

#include "app/platform/glib_ptr.h"
#include "app/platform/ui_thread.h"

namespace orlisk::test {
namespace {

GtkWidget* find_dialog() {
  GtkWidget* found = nullptr;
  // The list's cells are ours to free, but the widgets in it are not.
  GlibPtr<GList, g_list_free> tops(gtk_window_list_toplevels());
  for (GList* l = tops.get(); l; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      // No early exit, so the last match in the list wins.
      found = GTK_WIDGET(l->data);
    }
  }
  return found;
}

}  // namespace

std::optional<ShownDialog> shown_dialog() {
  auto r = run_on_ui<std::optional<ShownDialog>>([]() -> std::optional<ShownDialog> {
    GtkWidget* d = find_dialog();
    if (!d) return std::nullopt;
    ShownDialog s;
    s.title = gtk_window_get_title(GTK_WINDOW(d));
    gchar* text = nullptr;
    gboolean markup = FALSE;
    g_object_get(d, "text", &text, "use-markup", &markup, nullptr);
    // g_object_get returns a newly allocated string, which this frees on leaving the lambda.
    GCharPtr owned(text);
    s.text = text ? text : "";
    s.markup = markup;
    s.grabs_input = gtk_window_get_modal(GTK_WINDOW(d)) || gtk_grab_get_current() != nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* area = gtk_dialog_get_action_area(GTK_DIALOG(d));
    G_GNUC_END_IGNORE_DEPRECATIONS
    GlibPtr<GList, g_list_free> kids(gtk_container_get_children(GTK_CONTAINER(area)));
    for (GList* l = kids.get(); l; l = l->next) {
      if (GTK_IS_BUTTON(l->data)) s.buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(l->data)));
    }
    return s;
  });
  // A failed hand-over to the UI thread looks the same to the caller as no open box.
  return r ? *r : std::nullopt;
}

bool answer_dialog(DialogAction action) {
  auto r = run_on_ui<bool>([action] {
    GtkWidget* d = find_dialog();
    if (!d) return false;
    switch (action) {
      case DialogAction::Yes:
        gtk_dialog_response(GTK_DIALOG(d), 1);
        break;
      case DialogAction::No:
        gtk_dialog_response(GTK_DIALOG(d), 2);
        break;
      case DialogAction::CloseFrame:
        gtk_window_close(GTK_WINDOW(d));
        break;
      case DialogAction::Escape:
        // GtkDialog binds Esc to this keybinding signal, so emitting it takes the key's path
        // without needing keyboard focus.
        g_signal_emit_by_name(d, "close");
        break;
    }
    return true;
  });
  return r.value_or(false);
}

}  // namespace orlisk::test
