// The smallest thing that shows a web page here: one GTK window with one
// WebKit view of an empty page, made with the same web context and view
// settings as the program's windows (no GL in this process, one lean
// context, no hardware acceleration). startup_bench measures it beside the
// program, so the figures of the overlay can be read against what WebKitGTK
// itself costs on this machine.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/shell/web_memory.h"

int main(int argc, char** argv) {
  orlisk::shell::prepare_gtk_without_gl();
  gtk_init(&argc, &argv);
  orlisk::GObjectPtr<WebKitWebContext> context = orlisk::shell::new_lean_web_context();
  orlisk::GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                            "settings", settings.get(), nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare web view");
  gtk_window_set_default_size(GTK_WINDOW(window), 220, 78);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><html><body></body></html>",
                            "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
