#include "app/shell/app.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "app/platform/child_processes.h"
#include "app/platform/glib_ptr.h"
#include "app/shell/app_core.h"
#include "app/shell/assets.h"
#include "app/shell/autostart.h"
#include "app/shell/downloads.h"
#include "app/shell/web_memory.h"

namespace orlisk::shell {
namespace {

// How long a restart waits for the web views' processes to end.
constexpr std::chrono::milliseconds kChildrenEndLimit{2000};

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  Result<Asset> asset = serve_asset(path ? path : "/");
  if (!asset) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, asset.error().message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  auto size = static_cast<gssize>(asset->bytes.size());
  GlibPtr<GBytes, g_bytes_unref> bytes(g_bytes_new(asset->bytes.data(), asset->bytes.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  std::string type = asset->mime;
  if (type.starts_with("text/")) type += "; charset=utf-8";
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  // Pages read the type from the headers too (fetch), not only the loader.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void set_default_icon(const std::string& asset) {
  if (asset.empty()) return;
  std::optional<std::string> png = asset_bytes(asset);
  if (!png) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()),
                              png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
      gtk_window_set_default_icon(pixbuf);
    }
  } else {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
  }
}

void on_startup(GApplication* gapp, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  core->primary = true;
  core->running = true;
  // The loop runs until an exit proceeds, not until the last window closes.
  g_application_hold(gapp);
  core->context = new_lean_web_context();
  webkit_web_context_register_uri_scheme(core->context.get(), core->options.scheme.c_str(),
                                         &serve_scheme_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(core->context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, core->options.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              core->options.scheme.c_str());
  connect_downloads(*core);
  set_default_icon(core->options.icon_asset);
}

int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  if (!g_application_command_line_get_is_remote(cmdline)) {
    std::shared_ptr<AppCore> self = core->shared_from_this();
    post_to_ui([self] {
      if (!self->setup || !self->running) return;
      auto setup = std::move(self->setup);
      App app = self->handle();
      Status status;
      run_ui_guarded([&] { status = setup(app); });
      if (!status) {
        fail_ui_thread(Failure{"<unknown>", current_thread_name(), status.error().chain()});
      }
    });
    return 0;
  }
  std::vector<std::string> args;
  int argc = 0;
  GlibPtr<gchar*, g_strfreev> argv(g_application_command_line_get_arguments(cmdline, &argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv.get()[i]);
  const gchar* cwd = g_application_command_line_get_cwd(cmdline);
  std::string dir = cwd ? cwd : "";
  if (core->second_instance) {
    App app = core->handle();
    run_ui_guarded([&] { core->second_instance(app, args, dir); });
  }
  return 0;
}

bool session_bus_reachable() {
  return GObjectPtr<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) !=
         nullptr;
}

}  // namespace

App App::create(AppOptions options) {
  auto core = std::make_shared<AppCore>();
  core->origin = options.scheme + "://app";
  core->options = std::move(options);
  return App(std::move(core));
}

void App::on_ready(std::move_only_function<Status(App&)> setup) { core_->setup = std::move(setup); }

void App::on_second_instance(
    std::function<void(App&, const std::vector<std::string>&, const std::string&)> fn) {
  core_->second_instance = std::move(fn);
}

void App::on_exit_requested(std::function<void(App&, ExitRequest&)> handler) {
  core_->exit_handler = std::move(handler);
}

void App::on_window_closed(std::function<void(App&, const std::string&)> handler) {
  core_->window_closed = std::move(handler);
}

void App::on_restart_failed(std::function<bool(int error)> handler) {
  core_->restart_failed = std::move(handler);
}

void App::set_command_handler(CommandHandler handler) {
  core_->command_handler = std::move(handler);
}

void App::set_access_list(AccessList list) { core_->access = std::move(list); }

std::string App::origin() const { return core_->origin; }

void App::test_set_save_chooser(SaveChooser chooser) {
  core_->test_save_chooser = std::move(chooser);
}

int App::run(int argc, char** argv) {
  AppCore& core = *core_;
  core.argv.clear();
  for (int i = 0; i < argc; ++i) core.argv.emplace_back(argv[i]);
  core.program_path = current_executable();
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE);
  // Without a session bus there is nobody to hand over to.
  bool unique = !core.options.app_id.empty() && session_bus_reachable();
  if (!unique) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  const char* id = core.options.app_id.empty() ? nullptr : core.options.app_id.c_str();
  prepare_gtk_without_gl();
  core.gapp.reset(gtk_application_new(id, flags));
  g_signal_connect(core.gapp.get(), "startup", G_CALLBACK(on_startup), &core);
  g_signal_connect(core.gapp.get(), "command-line", G_CALLBACK(on_command_line), &core);

  mark_ui_thread();
  int status = g_application_run(G_APPLICATION(core.gapp.get()), argc, argv);

  // Whatever is still open goes now, while GTK is alive; no exit request.
  core.exiting = true;
  while (!core.windows.empty()) gtk_widget_destroy(core.windows.begin()->second->window);
  // Dialogs still open go too, which answers their waiters.
  if (core.primary) {
    GlibPtr<GList, g_list_free> toplevels(gtk_window_list_toplevels());
    for (GList* l = toplevels.get(); l; l = l->next) {
      if (gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL) {
        gtk_widget_destroy(GTK_WIDGET(l->data));
      }
    }
  }
  core.running = false;
  mark_ui_loop_ended();
  core.context.reset();
  core.gapp.reset();
  {
    std::lock_guard lock(core.events_mu);
    core.events.clear();
    core.flush_pending = false;
  }
  if (!core.primary) return status;
  if (core.restarting) {
    // The web views' processes are children of this process: the new image
    // would inherit them unknown, and keep them as zombies until it exits.
    // WebKit lets them go on this thread's main context, which keeps turning
    // meanwhile (the program's own tasks were dropped with the loop); they
    // end within some 100 ms.
    (void)end_child_processes(kChildrenEndLimit, [] {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    });
    std::vector<char*> args;
    std::string self = core.program_path.empty() ? "/proc/self/exe" : core.program_path;
    if (core.argv.empty()) core.argv.push_back(self);
    for (auto& a : core.argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(self.c_str(), args.data());
    // Still here: the file cannot be executed. The hook may put a runnable
    // one back, which gets one more try.
    if (core.restart_failed && core.restart_failed(errno)) execv(self.c_str(), args.data());
    return 1;
  }
  return core.exit_code;
}

bool App::exit(int code) {
  std::shared_ptr<AppCore> core = core_;
  return post_to_ui([core, code] { core->request_exit(code); });
}

bool App::restart() {
  std::shared_ptr<AppCore> core = core_;
  return post_to_ui([core] {
    core->restarting = true;
    core->request_exit(kRestartExitCode);
    if (!core->exiting) core->restarting = false;
  });
}

bool App::emit(std::string_view event, const JsonText& payload) {
  return core_->queue_event("*", event, payload);
}

bool App::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  return emit(event, JsonText(payload));
}

bool App::emit_to(std::string_view label, std::string_view event, const JsonText& payload) {
  return core_->queue_event(std::string(label), event, payload);
}

bool App::emit_to(std::string_view label, std::string_view event,
                  const nlohmann::ordered_json& payload) {
  return emit_to(label, event, JsonText(payload));
}

// ---- CommandReply ----

struct CommandReply::Channel {
  std::string command;
  std::mutex mu;
  Sink sink;  // guarded by mu; empty once answered

  ~Channel() {
    if (sink) sink(std::unexpected("command " + command + " ended without a reply"));
  }
};

CommandReply::CommandReply(std::string command, Sink sink)
    : channel_(std::make_shared<Channel>()) {
  channel_->command = std::move(command);
  channel_->sink = std::move(sink);
}

void CommandReply::send(CommandResult result) const {
  if (!channel_) return;
  Sink sink;
  {
    std::lock_guard lock(channel_->mu);
    sink = std::move(channel_->sink);
    channel_->sink = nullptr;
  }
  if (sink) sink(std::move(result));
}

bool CommandReply::answered() const {
  if (!channel_) return false;
  std::lock_guard lock(channel_->mu);
  return !channel_->sink;
}

Result<Window> App::create_window(WindowOptions options) {
  std::shared_ptr<AppCore> core = core_;
  return on_ui<Window>(core, [&]() -> Result<Window> {
    return core->create_window_on_ui(std::move(options));
  });
}

std::optional<Window> App::get_window(std::string_view label) {
  std::shared_ptr<AppCore> core = core_;
  Result<bool> open = on_ui<bool>(core, [&]() -> Result<bool> { return core->find(label) != nullptr; });
  if (!open || !*open) return std::nullopt;
  return Window(core, std::string(label));
}

std::vector<std::string> App::window_labels() {
  std::shared_ptr<AppCore> core = core_;
  Result<std::vector<std::string>> labels =
      on_ui<std::vector<std::string>>(core, [&]() -> Result<std::vector<std::string>> {
        std::vector<std::string> out;
        for (const auto& [label, rec] : core->windows) out.push_back(label);
        return out;
      });
  return labels ? std::move(*labels) : std::vector<std::string>{};
}

// ---- AppCore ----

WindowRec* AppCore::find(std::string_view label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

void AppCore::request_exit(std::optional<int> code) {
  if (exiting || !running) return;
  ExitRequest request{code};
  if (exit_handler) {
    App app = handle();
    run_ui_guarded([&] { exit_handler(app, request); });
  }
  if (request.prevented) return;
  exiting = true;
  exit_code = code.value_or(0);
  while (!windows.empty()) gtk_widget_destroy(windows.begin()->second->window);
  g_application_quit(G_APPLICATION(gapp.get()));
}

void AppCore::window_destroyed(WindowRec* rec) {
  auto it = windows.find(rec->label);
  if (it == windows.end() || it->second.get() != rec) return;
  std::unique_ptr<WindowRec> owned = std::move(it->second);
  windows.erase(it);
  if (window_closed) {
    App app = handle();
    run_ui_guarded([&] { window_closed(app, owned->label); });
  }
  if (windows.empty() && !exiting && running) {
    // Raised from the loop rather than from inside the destroy signal.
    std::shared_ptr<AppCore> self = shared_from_this();
    post_to_ui([self] {
      if (self->windows.empty()) self->request_exit(std::nullopt);
    });
  }
}

bool AppCore::queue_event(std::string target, std::string_view event, const JsonText& payload) {
  if (!ui_loop_running()) return false;
  QueuedEvent e{std::move(target), std::string(event), payload.text()};
  bool post = false;
  {
    std::lock_guard lock(events_mu);
    events.push_back(std::move(e));
    if (!flush_pending) flush_pending = post = true;
  }
  if (!post) return true;
  std::shared_ptr<AppCore> self = shared_from_this();
  if (post_to_ui([self] { self->flush_events(); })) return true;
  std::lock_guard lock(events_mu);
  events.clear();
  flush_pending = false;
  return false;
}

void AppCore::flush_events() {
  std::vector<QueuedEvent> batch;
  {
    std::lock_guard lock(events_mu);
    batch.swap(events);
    flush_pending = false;
  }
  if (!running) return;
  for (const auto& [label, rec] : windows) {
    std::string json = event_batch_for(batch, label);
    if (json.empty()) continue;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "batch", g_variant_new_string(json.c_str()));
    // WebKit reads the arguments without taking their floating reference:
    // ours, sunk here, frees them (and the batch's text) after the call.
    // Every overlay level and state goes through here, so a variant left
    // behind grew the program with each dictation.
    GlibPtr<GVariant, g_variant_unref> args(g_variant_ref_sink(g_variant_builder_end(&builder)));
    // The page may still be loading; such events are lost, as for a page
    // that has not subscribed yet.
    webkit_web_view_call_async_javascript_function(rec->view, "__orlisk_deliver(batch);", -1,
                                                   args.get(), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
  }
}

}  // namespace orlisk::shell
