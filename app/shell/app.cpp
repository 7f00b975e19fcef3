/*
 * Runs the GTK application from start to exit or restart. App is a handle on a shared
 * AppInternals: the hooks are stored there first, then run() connects the GApplication signals,
 * blocks in the loop and tears everything down. on_startup prepares the first instance, and
 * on_command_line either posts the set-up or passes on a later process's arguments. exit(),
 * restart() and the closing of the last window all meet in request_exit, which asks the exit hook
 * before it stops the loop.
 */
#include "app/shell/app.h"

#include <gio/gio.h>

#include <mutex>

#include "app/platform/glib_ptr.h"
#include "app/shell/app_internals.h"
#include "app/shell/assets.h"
#include "app/shell/autostart.h"
#include "app/shell/downloads.h"
#include "app/shell/web_memory.h"

namespace orlisk::shell {
namespace {

// A missing or undecodable image just leaves the default icon unset. The loader has to be closed
// before its last reference goes, so the failing branch closes it too.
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

// GApplication emits startup only in the process that runs the application itself, so primary
// stays false in one that hands over; run() relies on that after the loop.
void on_startup(GApplication* gapp, gpointer data) {
  auto* core = static_cast<AppInternals*>(data);
  core->primary = true;
  core->running = true;
  // The loop runs until an exit proceeds, not until the last window closes.
  g_application_hold(gapp);
  core->context = new_lean_web_context();
  register_page_scheme(*core);
  connect_downloads(*core);
  set_default_icon(core->options.icon_asset);
}

// Runs in the first instance, for its own command line and for those of later processes. The value
// returned for a later process becomes its exit status.
int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* core = static_cast<AppInternals*>(data);
  if (!g_application_command_line_get_is_remote(cmdline)) {
    std::shared_ptr<AppInternals> self = core->shared_from_this();
    post_to_ui([self] {
      if (!self->setup || !self->running) return;
      // Moved into a local, so whatever the callback captured is released once it has run.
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
  // The argument array is a copy that the caller must free, while the working directory below
  // belongs to cmdline and may be null.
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
  auto core = std::make_shared<AppInternals>();
  core->origin = options.scheme + "://app";
  core->options = std::move(options);
  return App(std::move(core));
}

void App::on_ready(std::move_only_function<Status(App&)> setup) { internals_->setup = std::move(setup); }

void App::on_second_instance(
    std::function<void(App&, const std::vector<std::string>&, const std::string&)> fn) {
  internals_->second_instance = std::move(fn);
}

void App::on_exit_requested(std::function<void(App&, ExitRequest&)> handler) {
  internals_->exit_handler = std::move(handler);
}

void App::on_window_closed(std::function<void(App&, const std::string&)> handler) {
  internals_->window_closed = std::move(handler);
}

void App::on_restart_failed(std::function<bool(int error)> handler) {
  internals_->restart_failed = std::move(handler);
}

void App::set_command_handler(CommandHandler handler) {
  internals_->command_handler = std::move(handler);
}

void App::set_access_list(AccessList list) { internals_->access = std::move(list); }

std::string App::origin() const { return internals_->origin; }

int App::run(int argc, char** argv) {
  AppInternals& core = *internals_;
  core.argv.clear();
  for (int i = 0; i < argc; ++i) core.argv.emplace_back(argv[i]);
  core.program_path = current_executable();
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE);
  // Without a session bus there is nobody to hand over to.
  bool unique = !core.options.app_id.empty() && session_bus_reachable();
  // With an id but no bus the application keeps its id and runs non-unique. An empty id is passed
  // as null, because GApplication takes a valid id or none.
  if (!unique) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  const char* id = core.options.app_id.empty() ? nullptr : core.options.app_id.c_str();
  prepare_gtk_without_gl();
  core.gapp.reset(gtk_application_new(id, flags));
  // The handlers get a plain pointer; internals_ keeps the core alive throughout run(). GTK's own
  // startup handler runs before on_startup, so GTK is initialised there.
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
      // The list also holds popups such as menus and tooltips, which are passed over.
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
    // Other threads may have queued events that no flush will take any more, hence the lock even
    // after the loop.
    std::lock_guard lock(core.events_mu);
    core.events.clear();
    core.flush_pending = false;
  }
  // A process that handed over returns the status it got from the first instance; exit_code is set
  // only by request_exit.
  if (!core.primary) return status;
  if (core.restarting) return exec_restart(core);
  return core.exit_code;
}

// True means the request was posted, not that the exit proceeds: the hook may still refuse it. The
// captured pointer keeps the core alive until then.
bool App::exit(int code) {
  std::shared_ptr<AppInternals> core = internals_;
  return post_to_ui([core, code] { core->request_exit(code); });
}

bool App::restart() {
  std::shared_ptr<AppInternals> core = internals_;
  return post_to_ui([core] {
    core->restarting = true;
    core->request_exit(kRestartExitCode);
    // request_exit has finished here, so exiting tells whether it went through. After a refusal
    // the flag is cleared, or a later plain exit would restart the program.
    if (!core->exiting) core->restarting = false;
  });
}

Result<Window> App::create_window(WindowOptions options) {
  std::shared_ptr<AppInternals> core = internals_;
  return on_ui<Window>(core, [&]() -> Result<Window> {
    return core->create_window_on_ui(std::move(options));
  });
}

// The map belongs to the UI thread, so only a yes or no is carried back. The handle holds the
// label, not the record, and the window may close before it is used.
std::optional<Window> App::get_window(std::string_view label) {
  std::shared_ptr<AppInternals> core = internals_;
  Result<bool> open = on_ui<bool>(core, [&]() -> Result<bool> { return core->find(label) != nullptr; });
  if (!open || !*open) return std::nullopt;
  return Window(core, std::string(label));
}

WindowRec* AppInternals::find(std::string_view label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

// Does nothing once an exit is under way or outside the loop. Without a code, as after the last
// window closes, the exit code is 0.
void AppInternals::request_exit(std::optional<int> code) {
  if (exiting || !running) return;
  ExitRequest request{code};
  if (exit_handler) {
    App app = handle();
    run_ui_guarded([&] { exit_handler(app, request); });
  }
  if (request.prevented) return;
  // Set before the windows go, so that window_destroyed does not raise a second request for the
  // last one.
  exiting = true;
  exit_code = code.value_or(0);
  while (!windows.empty()) gtk_widget_destroy(windows.begin()->second->window);
  g_application_quit(G_APPLICATION(gapp.get()));
}

void AppInternals::window_destroyed(WindowRec* rec) {
  auto it = windows.find(rec->label);
  // The label alone is not enough: the entry must still hold this very record.
  if (it == windows.end() || it->second.get() != rec) return;
  // The record outlives its map entry, so the hook can read the label while a lookup already finds
  // the window gone.
  std::unique_ptr<WindowRec> owned = std::move(it->second);
  windows.erase(it);
  if (window_closed) {
    App app = handle();
    run_ui_guarded([&] { window_closed(app, owned->label); });
  }
  if (windows.empty() && !exiting && running) {
    // Raised from the loop rather than from inside the destroy signal.
    std::shared_ptr<AppInternals> self = shared_from_this();
    // Checked again when the posted call runs, since a new window may have opened in the meantime.
    post_to_ui([self] {
      if (self->windows.empty()) self->request_exit(std::nullopt);
    });
  }
}

}  // namespace orlisk::shell
