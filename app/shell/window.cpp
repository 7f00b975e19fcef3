#include "app/shell/window.h"

#include <gdk/gdkx.h>
// Xlib defines Status as a macro; ours is orlisk::Status.
#undef Status

#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/platform/glib_ptr.h"
#include "app/platform/one_shot.h"
#include "app/shell/app_core.h"
#include "app/shell/downloads.h"
#include "app/shell/web_memory.h"

namespace orlisk::shell {
namespace {

// ---- signals of a window and its web view ----

void on_destroy(GtkWidget*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  WebKitUserContentManager* ucm = webkit_web_view_get_user_content_manager(rec->view);
  g_signal_handlers_disconnect_by_data(ucm, rec);
  g_signal_handlers_disconnect_by_data(rec->view, rec);
  rec->core->window_destroyed(rec);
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
  if (is_own_blob(target, rec->core->origin)) {
    webkit_policy_decision_download(decision);
  } else if (origin_of(target) == rec->core->origin || target == "about:blank") {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// A page's call waiting for its answer: the reply object and the page's
// script context, both held until the answer is given on the UI thread.
struct PendingReply {
  GObjectPtr<JSCContext> ctx;
  GlibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;

  PendingReply(JSCContext* c, WebKitScriptMessageReply* r)
      : ctx(JSC_CONTEXT(g_object_ref(c))), reply(webkit_script_message_reply_ref(r)) {}
  ~PendingReply() {
    // Off the UI thread only when the loop has ended and the process is
    // going; WebKit objects are then left alone.
    if (!on_ui_thread()) {
      (void)reply.release();
      (void)ctx.release();
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& json) {
    GObjectPtr<JSCValue> value(jsc_value_new_string(ctx.get(), json.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

// The reply channel of one call: answers on the UI thread, at once when
// sent there, else through the loop.
CommandReply reply_channel(std::string command, std::unique_ptr<PendingReply> pending) {
  return CommandReply(std::move(command),
                      [pending = std::move(pending)](CommandResult result) mutable {
                        std::string json = result ? reply_ok(*result) : reply_error(result.error());
                        auto deliver = [pending = std::move(pending), json = std::move(json)] {
                          pending->answer(json);
                        };
                        if (on_ui_thread()) {
                          deliver();
                        } else {
                          (void)post_to_ui(std::move(deliver));
                        }
                      });
}

// Answers the call now, or hands it to the command handler, which answers
// through the reply channel.
void dispatch(WindowRec* rec, std::string_view text, std::unique_ptr<PendingReply> pending) {
  AppCore* core = rec->core;
  Result<IpcMessage> message = parse_ipc_message(text);
  if (!message) return pending->answer(reply_error(message.error().message));
  const char* uri = webkit_web_view_get_uri(rec->view);
  std::string origin = origin_of(uri ? uri : "");
  if (!core->access.allows(message->cmd, rec->label, origin == core->origin)) {
    // A name no window may call is simply not a command.
    return pending->answer(reply_error(core->access.knows(message->cmd)
                                           ? command_not_allowed_text(message->cmd)
                                           : command_not_found_text(message->cmd)));
  }
  if (message->cmd == kEventListenCommand || message->cmd == kEventUnlistenCommand) {
    return pending->answer(reply_ok(nullptr));
  }
  if (message->cmd == kWindowCloseCommand) {
    // Closed after the reply has gone, not inside the web view's own signal.
    std::shared_ptr<AppCore> self = core->shared_from_this();
    post_to_ui([self, label = rec->label] {
      if (WindowRec* r = self->find(label)) gtk_window_close(GTK_WINDOW(r->window));
    });
    return pending->answer(reply_ok(nullptr));
  }
  if (!core->command_handler) {
    return pending->answer(reply_error(command_not_found_text(message->cmd)));
  }
  CommandCall call{std::move(message->cmd),
                   std::move(message->args),
                   std::move(message->bytes),
                   rec->label,
                   origin,
                   core->handle(),
                   {},
                   std::move(message->args_refused)};
  call.reply = reply_channel(call.name, std::move(pending));
  bool handled = false;
  run_ui_guarded([&] { handled = core->command_handler(call); });
  // A name the handler does not know (it left the call as it was); a no-op
  // if it answered all the same.
  if (!handled) call.reply.send(std::unexpected(command_not_found_text(call.name)));
}

// The size check of a posted string before its text is copied out of the
// script engine: its length in UTF-16 code units, read without converting
// it, is a lower bound of its UTF-8 size. WebKit has already copied the
// message into this process when the signal comes; nothing here can refuse
// it earlier, which is why the page side refuses it before posting.
Status check_posted_length(JSCValue* value) {
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
  if (!length || !jsc_value_is_number(length.get())) return {};
  return check_ipc_message_size(static_cast<std::size_t>(jsc_value_to_double(length.get())));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  auto pending = std::make_unique<PendingReply>(jsc_value_get_context(value), reply);
  if (!jsc_value_is_string(value)) {
    dispatch(rec, {}, std::move(pending));
    return TRUE;
  }
  if (Status size = check_posted_length(value); !size) {
    pending->answer(reply_error(size.error().message));
    return TRUE;
  }
  // Read in place: a message of up to the cap is not copied again.
  GCharPtr text(jsc_value_to_string(value));
  dispatch(rec, text ? std::string_view(text.get()) : std::string_view(), std::move(pending));
  return TRUE;
}

void apply_input_shape(GtkWidget* window, bool ignore) {
  if (ignore) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(window, nullptr);
  }
}

// The size hints given to the window manager: a window the user may not
// resize is pinned to its size (minimum = maximum); another one gets its
// minimum size, if any. GTK's own non-resizable mode is not used: it sizes
// the window by its content's request, and a shrink of a mapped window was
// then seen to be clamped by the window manager to the previous height.
// The sizes asked for, cut to the window's room when it has one.
LogicalSize shown_size(const WindowRec& rec) {
  LogicalSize asked{rec.width, rec.height};
  return rec.room ? fit_within(asked, *rec.room) : asked;
}

std::optional<LogicalSize> shown_min_size(const WindowRec& rec) {
  if (!rec.min_size || !rec.room) return rec.min_size;
  return fit_within(*rec.min_size, *rec.room);
}

void apply_hints(WindowRec& rec) {
  GdkGeometry geometry{};
  int hints = 0;
  if (!rec.resizable) {
    const LogicalSize size = shown_size(rec);
    geometry.min_width = geometry.max_width = size.width;
    geometry.min_height = geometry.max_height = size.height;
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (std::optional<LogicalSize> min = shown_min_size(rec)) {
    geometry.min_width = min->width;
    geometry.min_height = min->height;
    hints = GDK_HINT_MIN_SIZE;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(rec.window), nullptr, &geometry,
                                static_cast<GdkWindowHints>(hints));
}

void resize_to_shown(WindowRec& rec) {
  apply_hints(rec);
  const LogicalSize size = shown_size(rec);
  gtk_window_resize(GTK_WINDOW(rec.window), size.width, size.height);
}

void apply_size(WindowRec& rec, LogicalSize size) {
  rec.width = size.width;
  rec.height = size.height;
  resize_to_shown(rec);
}

// The monitor a new window will most likely open on: the primary one, else
// the one under the pointer. Once the window is mapped, its own monitor is
// read instead (fit_mapped_window).
GdkMonitor* monitor_for_new_window(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return gdk_display_get_monitor(display, 0);
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return gdk_display_get_monitor_at_point(display, x, y);
}

LogicalSize size_of(const GdkRectangle& r) { return {r.width, r.height}; }

// Before the window is shown: the whole work area, as no frame is known yet.
void fit_new_window(WindowRec& rec) {
  GdkMonitor* monitor = monitor_for_new_window(rec.window);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  rec.room = size_of(area);
}

// Once mapped, the window manager has placed the window and drawn its frame:
// the room is the work area of the monitor it is on, less that frame, and a
// frame that lies partly outside the work area is moved in. GDK gives both
// rectangles in logical pixels.
void fit_mapped_window(WindowRec& rec) {
  GdkWindow* gdk = gtk_widget_get_window(rec.window);
  if (!gdk) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return;
  GdkRectangle area, frame;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(gdk, &frame);
  int inner_width = 0, inner_height = 0;
  gtk_window_get_size(GTK_WINDOW(rec.window), &inner_width, &inner_height);
  const LogicalSize border{std::max(0, frame.width - inner_width),
                           std::max(0, frame.height - inner_height)};
  rec.room = LogicalSize{area.width - border.width, area.height - border.height};
  const LogicalSize inner = shown_size(rec);
  if (inner != LogicalSize{inner_width, inner_height}) resize_to_shown(rec);
  // Where the frame goes: its top left corner moved just enough that the
  // whole frame lies in the work area (the top left wins when it cannot).
  const int width = inner.width + border.width;
  const int height = inner.height + border.height;
  const int x = std::max(area.x, std::min(frame.x, area.x + area.width - width));
  const int y = std::max(area.y, std::min(frame.y, area.y + area.height - height));
  if (x != frame.x || y != frame.y) gtk_window_move(GTK_WINDOW(rec.window), x, y);
}

gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
  fit_mapped_window(*static_cast<WindowRec*>(data));
  return FALSE;
}

void apply_min_size(WindowRec& rec, std::optional<LogicalSize> min) {
  rec.min_size = min;
  apply_hints(rec);
}

int scale_of(const WindowRec& rec) { return gtk_widget_get_scale_factor(rec.window); }

template <class T, class Fn>
Result<T> with_window(const std::shared_ptr<AppCore>& core, const std::string& label, Fn fn) {
  return on_ui<T>(core, [&]() -> Result<T> {
    WindowRec* rec = core->find(label);
    if (!rec) return fail(window_not_found_text(label));
    return fn(*rec);
  });
}

// A value that a GTK callback fills in and a worker waits for.
template <class T>
using Pending = OneShot<Result<T>>;

// How long a test hook waits for the page.
constexpr std::chrono::seconds kPageWait{60};

template <class T>
Result<T> wait_for_page(Pending<T>& pending) {
  std::optional<Result<T>> value = pending.wait_for(kPageWait);
  if (!value) return fail("timed out waiting for the page");
  return std::move(*value);
}

}  // namespace

Result<Window> AppCore::create_window_on_ui(WindowOptions o) {
  if (find(o.label)) return fail(window_exists_text(o.label));
  auto rec = std::make_unique<WindowRec>();
  rec->core = this;
  rec->label = o.label;
  rec->resizable = o.resizable;

  GObjectPtr<WebKitUserContentManager> ucm(webkit_user_content_manager_new());
  std::string script = bridge_script(o.label);
  GlibPtr<WebKitUserScript, webkit_user_script_unref> user_script(webkit_user_script_new(
      script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(ucm.get(), user_script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(
      ucm.get(), std::string(kMessageHandlerName).c_str(), nullptr);
  g_signal_connect(ucm.get(), "script-message-with-reply-received::orlisk",
                   G_CALLBACK(on_script_message), rec.get());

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
  if (o.fit_work_area) {
    fit_new_window(*rec);
    g_signal_connect(rec->window, "map-event", G_CALLBACK(on_map_event), rec.get());
  }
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

Window::Window(std::shared_ptr<AppCore> app, std::string label)
    : app_(std::move(app)), label_(std::move(label)) {}

Status Window::show() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    gtk_widget_show(r.window);
    return {};
  });
}

Status Window::unminimize() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    gtk_window_deiconify(GTK_WINDOW(r.window));
    return {};
  });
}

Status Window::set_focus() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    // A timestamp from the X server keeps window managers from treating the
    // request as focus stealing.
    if (gdk && GDK_IS_X11_WINDOW(gdk)) {
      gtk_window_present_with_time(GTK_WINDOW(r.window), gdk_x11_get_server_time(gdk));
    } else {
      gtk_window_present(GTK_WINDOW(r.window));
    }
    return {};
  });
}

Status Window::close() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    gtk_window_close(GTK_WINDOW(r.window));
    return {};
  });
}

Status Window::destroy() {
  return with_window<void>(app_, label_, [](WindowRec& r) -> Status {
    gtk_widget_destroy(r.window);
    return {};
  });
}

Status Window::set_size(LogicalSize inner) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    apply_size(r, inner);
    return {};
  });
}

Status Window::set_min_size(std::optional<LogicalSize> inner) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    apply_min_size(r, inner);
    return {};
  });
}

Status Window::set_position(PhysicalPoint outer) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    int s = scale_of(r);
    gtk_window_move(GTK_WINDOW(r.window), outer.x / s, outer.y / s);
    return {};
  });
}

Status Window::set_always_on_top(bool on) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    gtk_window_set_keep_above(GTK_WINDOW(r.window), on);
    return {};
  });
}

Status Window::set_ignore_cursor_events(bool ignore) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    apply_input_shape(r.window, ignore);
    return {};
  });
}

Status Window::set_visible_area(const std::vector<LogicalRect>& area) {
  return with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    if (gdk_screen_is_composited(gtk_widget_get_screen(r.window))) {
      gtk_widget_shape_combine_region(r.window, nullptr);
      return {};
    }
    cairo_region_t* region = cairo_region_create();
    for (const LogicalRect& a : area) {
      const cairo_rectangle_int_t rect{a.x, a.y, a.width, a.height};
      cairo_region_union_rectangle(region, &rect);
    }
    gtk_widget_shape_combine_region(r.window, region);
    cairo_region_destroy(region);
    return {};
  });
}

Result<PhysicalPoint> Window::outer_position() {
  return with_window<PhysicalPoint>(app_, label_, [](WindowRec& r) -> Result<PhysicalPoint> {
    int s = scale_of(r);
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    if (gdk && gtk_widget_get_realized(r.window)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalPoint{frame.x * s, frame.y * s};
    }
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(r.window), &x, &y);
    return PhysicalPoint{x * s, y * s};
  });
}

namespace {

// The window's own area, without the frame, in device pixels.
PhysicalSize client_size(WindowRec& r) {
  int s = scale_of(r);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(r.window), &w, &h);
  return PhysicalSize{w * s, h * s};
}

}  // namespace

Result<PhysicalSize> Window::inner_size() {
  return with_window<PhysicalSize>(app_, label_,
                                   [](WindowRec& r) -> Result<PhysicalSize> { return client_size(r); });
}

Result<PhysicalSize> Window::outer_size() {
  return with_window<PhysicalSize>(app_, label_, [](WindowRec& r) -> Result<PhysicalSize> {
    int s = scale_of(r);
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    if (gdk && gtk_widget_get_mapped(r.window)) {
      GdkRectangle frame;
      gdk_window_get_frame_extents(gdk, &frame);
      return PhysicalSize{frame.width * s, frame.height * s};
    }
    return client_size(r);
  });
}

Result<double> Window::scale_factor() {
  return with_window<double>(app_, label_,
                             [](WindowRec& r) -> Result<double> { return double(scale_of(r)); });
}

Result<bool> Window::is_visible() {
  return with_window<bool>(app_, label_, [](WindowRec& r) -> Result<bool> {
    return static_cast<bool>(gtk_widget_get_visible(r.window));
  });
}

Result<bool> Window::is_minimized() {
  return with_window<bool>(app_, label_, [](WindowRec& r) -> Result<bool> {
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

Result<unsigned long> Window::x11_id() {
  return with_window<unsigned long>(app_, label_, [](WindowRec& r) -> Result<unsigned long> {
    GdkWindow* gdk = gtk_widget_get_window(r.window);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return 0UL;
    return static_cast<unsigned long>(gdk_x11_window_get_xid(gdk));
  });
}

Result<std::optional<MonitorGeometry>> Window::current_monitor() {
  return with_window<std::optional<MonitorGeometry>>(
      app_, label_, [](WindowRec& r) -> Result<std::optional<MonitorGeometry>> {
        gtk_widget_realize(r.window);
        GdkWindow* gdk = gtk_widget_get_window(r.window);
        if (!gdk) return std::optional<MonitorGeometry>();
        GdkMonitor* mon = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
        if (!mon) return std::optional<MonitorGeometry>();
        GdkRectangle g;
        gdk_monitor_get_geometry(mon, &g);
        int s = gdk_monitor_get_scale_factor(mon);
        return std::optional<MonitorGeometry>(
            MonitorGeometry{{g.x * s, g.y * s}, {g.width * s, g.height * s}, double(s)});
      });
}

bool Window::emit(std::string_view event, const JsonText& payload) {
  return app_->queue_event(label_, event, payload);
}

bool Window::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  return emit(event, JsonText(payload));
}

Result<std::string> Window::test_eval(std::string body) {
  if (on_ui_thread()) return fail("test_eval cannot wait on the UI thread");
  auto pending = std::make_shared<Pending<std::string>>();
  Status started = with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    auto* keep = new std::shared_ptr<Pending<std::string>>(pending);
    webkit_web_view_call_async_javascript_function(
        r.view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<Pending<std::string>>> p(
              static_cast<std::shared_ptr<Pending<std::string>>*>(data));
          GErrorSlot error;
          GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), res, error.out()));
          if (!value) {
            (*p)->set(fail("script failed: " + error.message_or("?")));
          } else {
            GCharPtr json(jsc_value_to_json(value.get(), 0));
            (*p)->set(std::string(json ? json.get() : "null"));
          }
        },
        keep);
    return {};
  });
  if (!started) return std::unexpected(started.error());
  return wait_for_page(*pending);
}

Result<Snapshot> Window::test_snapshot() {
  if (on_ui_thread()) return fail("test_snapshot cannot wait on the UI thread");
  auto pending = std::make_shared<Pending<Snapshot>>();
  Status started = with_window<void>(app_, label_, [&](WindowRec& r) -> Status {
    auto* keep = new std::shared_ptr<Pending<Snapshot>>(pending);
    webkit_web_view_get_snapshot(
        r.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* view, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<Pending<Snapshot>>> p(
              static_cast<std::shared_ptr<Pending<Snapshot>>*>(data));
          GErrorSlot error;
          cairo_surface_t* surface =
              webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), res, error.out());
          if (!surface) {
            (*p)->set(fail("snapshot failed: " + error.message_or("?")));
          } else {
            cairo_surface_flush(surface);
            Snapshot shot;
            shot.width = cairo_image_surface_get_width(surface);
            shot.height = cairo_image_surface_get_height(surface);
            int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
            for (int y = 0; data && y < shot.height; ++y) {
              std::memcpy(&shot.pixels[static_cast<size_t>(y) * shot.width], data + y * stride,
                          static_cast<size_t>(shot.width) * 4);
            }
            cairo_surface_destroy(surface);
            (*p)->set(std::move(shot));
          }
        },
        keep);
    return {};
  });
  if (!started) return std::unexpected(started.error());
  return wait_for_page(*pending);
}

}  // namespace orlisk::shell
