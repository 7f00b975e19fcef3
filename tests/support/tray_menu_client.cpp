#include "support/tray_menu_client.h"

#include <gio/gio.h>

namespace orlisk::test {
namespace {

const char* kMenuPath = "/org/ayatana/NotificationItem/orlisk_main/Menu";

}  // namespace

TrayMenu::TrayMenu() { bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }

TrayMenu::~TrayMenu() {
  if (bus_) g_object_unref(bus_);
}

std::map<std::string, int> TrayMenu::items() {
  std::map<std::string, int> out;
  if (!bus_) return out;
  GVariant* r = g_dbus_connection_call_sync(
      bus_, "com.orlisk.app", kMenuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return out;
  guint revision;
  GVariant* layout;
  g_variant_get(r, "(u@(ia{sv}av))", &revision, &layout);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id;
    g_variant_get_child(child, 0, "i", &id);
    GVariant* props = g_variant_get_child_value(child, 1);
    const char* label = nullptr;
    if (g_variant_lookup(props, "label", "&s", &label)) out[label] = id;
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(r);
  return out;
}

bool TrayMenu::click(const std::string& label) {
  auto all = items();
  auto it = all.find(label);
  if (it == all.end()) return false;
  GVariant* r = g_dbus_connection_call_sync(
      bus_, "com.orlisk.app", kMenuPath, "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", it->second, "clicked", g_variant_new_int32(0), 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!r) return false;
  g_variant_unref(r);
  return true;
}

}  // namespace orlisk::test
