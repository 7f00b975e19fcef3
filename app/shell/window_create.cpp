// Creating a webview window: its web view (in the shared web process, with
// the bridge script and the page-message handler), its GTK window with the
// options' looks and size, and the signals that keep pages on the app's
// origin and forget the window when it is destroyed.
#include "app/shell/app_internals.h"

#include "app/platform/glib_ptr.h"
#include "app/shell/downloads.h"
#include "app/shell/page_messages.h"
#include "app/shell/window_geometry.h"

namespace orlisk::shell {
namespace {

void on_destroy(GtkWidget*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(rec->view);
  g_signal_handlers_disconnect_by_data(ucm, rec);
  g_signal_handlers_disconnect_by_data(rec->view, rec);
  rec->app->window_destroyed(rec);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  // Pages never leave the app's own origin. A blob the page made itself is a
  // file it offers for saving (an <a download>): it goes to a save dialog.
  if (is_own_blob(target, rec->app->origin)) {
    webkit_policy_decision_download(decision);
  } else if (origin_of(target) == rec->app->origin || target == "about:blank") {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

Result<Window> AppInternals::create_window_on_ui(WindowOptions o) {
  if (find(o.label)) return fail(window_exists_text(o.label));
  auto rec = std::make_unique<WindowRec>();
  rec->app = this;
  rec->label = o.label;
  rec->resizable = o.resizable;

  GObjectPtr<WebKitUserContentManager> ucm(webkit_user_content_manager_new());
  std::string script = bridge_script(o.label);
  GlibPtr<WebKitUserScript, webkit_user_script_unref> user_script(webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(ucm.get(), user_script.get());
  connect_page_messages(ucm.get(), *rec);

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  // A view related to an open one runs in that one's web process, so all
  // windows share one (see web_memory.h).
  WebKitWebView* related = nullptr;
  for (const auto& [label, other] : windows) {
    if (other->view) {
      related = other->view;
      break;
    }
  }
  rec->view = WEBKIT_WEB_VIEW(
      related ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                             ucm.get(), "settings", settings.get(), nullptr)
              : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                             ucm.get(), "settings", settings.get(), nullptr));
  g_signal_connect(rec->view, "decide-policy", G_CALLBACK(on_decide_policy), rec.get());

  rec->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(rec->window);
  gtk_window_set_application(win, gapp.get());
  gtk_window_set_title(win, o.title.c_str());
  gtk_window_set_decorated(win, o.decorations);
  gtk_window_set_keep_above(win, o.always_on_top);
  gtk_window_set_focus_on_map(win, o.focus);
  gtk_window_set_skip_taskbar_hint(win, o.skip_taskbar);
  gtk_window_set_skip_pager_hint(win, o.skip_taskbar);
  if (o.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(rec->window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(rec->window, visual);
    }
    gtk_widget_set_app_paintable(rec->window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(rec->view, &clear);
  }
  rec->min_size = o.min_inner_size;
  rec->fit_work_area = o.fit_work_area;
  if (o.fit_work_area) fit_to_work_area(*rec);
  rec->width = o.inner_size.width;
  rec->height = o.inner_size.height;
  const LogicalSize first = shown_size(*rec);
  gtk_window_set_default_size(win, first.width, first.height);
  resize_to_shown(*rec);
  if (o.ignore_cursor_events) apply_input_shape(rec->window, true);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(rec->view));
  g_signal_connect(rec->window, "destroy", G_CALLBACK(on_destroy), rec.get());

  std::string url = o.url;
  if (url.starts_with("/")) url.erase(0, 1);
  webkit_web_view_load_uri(rec->view, (origin + "/" + url).c_str());

  gtk_widget_show(GTK_WIDGET(rec->view));
  if (o.visible) gtk_widget_show(rec->window);
  windows.emplace(o.label, std::move(rec));
  return Window(shared_from_this(), o.label);
}

}  // namespace orlisk::shell
