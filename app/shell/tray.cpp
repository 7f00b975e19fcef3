/*
 * Puts an icon with a menu in the notification area and passes the id of a chosen item to the
 * caller's on_menu. Creation writes the PNG to disk, builds the GTK menu, makes the indicator that
 * refers to both, and shows it last. The indicator's own click is tied to one of the same menu
 * widgets, so it takes the same path as a menu choice. All state sits in one heap-allocated Impl,
 * whose destructor also cleans up after a creation that stopped halfway.
 */
#include "app/shell/tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/platform/glib_ptr.h"
#include "app/platform/ui_thread.h"

namespace orlisk::shell {

struct Tray::Impl {
  TrayOptions options;
  GObjectPtr<AppIndicator> indicator;
  GObjectPtr<GtkWidget> menu;  // our reference (ref_sink)
  // Borrowed pointers: the menu owns the widgets, so they are valid only while it lives.
  // Separators are not entered.
  std::vector<std::pair<std::string, GtkWidget*>> items;
  std::filesystem::path icon_file;

  GtkWidget* item(std::string_view id) const {
    for (const auto& [item_id, widget] : items) {
      if (item_id == id) return widget;
    }
    return nullptr;
  }

  ~Impl() {
    // The indicator goes first: it holds the menu.
    if (indicator) {
      app_indicator_set_status(indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
      indicator.reset();
    }
    if (menu) gtk_widget_destroy(menu.get());  // our reference goes with the member
    if (!icon_file.empty()) {
      // The error_code overload keeps a failed removal from throwing out of the destructor.
      std::error_code ec;
      std::filesystem::remove(icon_file, ec);
    }
  }
};

namespace {

// impl is a plain pointer; it stays valid when create moves the unique_ptr into the Tray, because
// the Impl itself does not move.
struct ItemData {
  Tray::Impl* impl;
  std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<ItemData*>(data);
  if (!d->impl->options.on_menu) return;
  run_ui_guarded([d] { d->impl->options.on_menu(d->id); });
}

void free_item_data(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

std::filesystem::path icon_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  return std::filesystem::temp_directory_path();
}

}  // namespace

Tray::Tray(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tray::~Tray() = default;

Result<std::unique_ptr<Tray>> Tray::create(TrayOptions options) {
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  const TrayOptions& o = impl->options;

  // The icon is named by its file's full path, which both the indicator
  // host and the library's own status-icon fallback (a desktop without a
  // host) load as it is. No icon theme path is given: with one, the fallback
  // scans GTK's icon search path and reads past the end of it.
  std::string icon_name = "orlisk-" + o.id + "-" + std::to_string(getpid());
  // The process id keeps two running instances with the same tray id from overwriting each other's
  // icon: id "main" in process 4242 gives orlisk-main-4242.png.
  std::filesystem::path file = icon_dir() / (icon_name + ".png");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(o.icon_png.data(), static_cast<std::streamsize>(o.icon_png.size()));
    // Closing flushes the buffer, so a full disk shows up in the check below.
    out.close();
    if (!out) return fail("tray: write icon " + file.string() + ": " + std::strerror(errno));
  }
  // Set only after a complete write; from here on an early return removes the file through ~Impl.
  impl->icon_file = file;

  impl->menu.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  for (const TrayMenuItem& item : o.items) {
    GtkWidget* widget = item.id.empty() ? gtk_separator_menu_item_new()
                                        : gtk_menu_item_new_with_label(item.label.c_str());
    if (!item.id.empty()) {
      // GLib calls free_item_data when the closure goes, so each ItemData lives as long as its
      // connection.
      g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate),
                            new ItemData{impl.get(), item.id}, &free_item_data, GConnectFlags(0));
      impl->items.emplace_back(item.id, widget);
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(impl->menu.get()), widget);
  }

  impl->indicator.reset(app_indicator_new(("orlisk-" + o.id).c_str(), file.c_str(),
                                          APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
  if (!impl->indicator) return fail("tray: the indicator could not be made");
  app_indicator_set_icon_full(impl->indicator.get(), file.c_str(), o.tooltip.c_str());
  app_indicator_set_title(impl->indicator.get(), o.tooltip.c_str());
  app_indicator_set_menu(impl->indicator.get(), GTK_MENU(impl->menu.get()));
  // An empty or unknown activate_item finds no widget and leaves the click without a target.
  if (GtkWidget* target = impl->item(o.activate_item)) {
    app_indicator_set_secondary_activate_target(impl->indicator.get(), target);
  }
  app_indicator_set_status(impl->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
  return std::unique_ptr<Tray>(new Tray(std::move(impl)));
}

const std::string& Tray::id() const { return impl_->options.id; }

Status Tray::set_item_label(std::string_view item_id, std::string_view label) {
  GtkWidget* widget = impl_->item(item_id);
  if (!widget) return fail("tray: no menu item " + std::string(item_id));
  // A string_view need not end in a zero byte, which GTK expects, hence the copy.
  gtk_menu_item_set_label(GTK_MENU_ITEM(widget), std::string(label).c_str());
  return {};
}

std::vector<std::string> Tray::test_labels() const {
  std::vector<std::string> out;
  // The list is ours to free, but the widgets in it still belong to the menu.
  GlibPtr<GList, g_list_free> children(gtk_container_get_children(GTK_CONTAINER(impl_->menu.get())));
  for (GList* l = children.get(); l; l = l->next) {
    auto* widget = static_cast<GtkWidget*>(l->data);
    const char* label = GTK_IS_SEPARATOR_MENU_ITEM(widget)
                            ? nullptr
                            : gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
    out.emplace_back(label ? label : "");
  }
  return out;
}

Status Tray::test_activate(std::string_view item_id) {
  GtkWidget* widget = impl_->item(item_id);
  if (!widget) return fail("tray: no menu item " + std::string(item_id));
  // Emits the same activate signal as a real choice, so on_item_activate runs.
  gtk_menu_item_activate(GTK_MENU_ITEM(widget));
  return {};
}

std::string Tray::test_click_target() const {
  GtkWidget* target = app_indicator_get_secondary_activate_target(impl_->indicator.get());
  for (const auto& [id, widget] : impl_->items) {
    if (widget == target) return id;
  }
  return "";
}

}  // namespace orlisk::shell
