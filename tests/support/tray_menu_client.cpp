/*
 * Lists and clicks the items of a menu exported over D-Bus, using blocking calls on the session
 * bus. Each click fetches the layout afresh through items() to turn the label into an id, so no
 * ids are kept between calls. Without a bus the list comes back empty, which makes click() return
 * before it uses the connection.
 */
#include "support/tray_menu_client.h"

#include <gio/gio.h>

namespace orlisk::test {
namespace {

const char* kMenuPath = "/org/ayatana/NotificationItem/orlisk_main/Menu";

}  // namespace

using Variant = GlibPtr<GVariant, g_variant_unref>;

TrayMenu::TrayMenu() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}

std::map<std::string, int> TrayMenu::items() {
  std::map<std::string, int> out;
  if (!bus_) return out;
  // Starts at the root item 0 with no depth limit (-1); the empty name list asks for every
  // property.
  Variant r(g_dbus_connection_call_sync(
      bus_.get(), "com.orlisk.app", kMenuPath, "com.canonical.dbusmenu", "GetLayout",
      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  if (!r) return out;
  guint revision;
  GVariant* layout_out;
  g_variant_get(r.get(), "(u@(ia{sv}av))", &revision, &layout_out);
  Variant layout(layout_out);
  Variant children(g_variant_get_child_value(layout.get(), 2));
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    Variant boxed(g_variant_get_child_value(children.get(), i));
    Variant child(g_variant_get_variant(boxed.get()));
    gint32 id;
    g_variant_get_child(child.get(), 0, "i", &id);
    Variant props(g_variant_get_child_value(child.get(), 1));
    const char* label = nullptr;
    // "&s" borrows the text from `props`, so the map copies it while `props` is alive. Unlabelled
    // items are skipped; of equal labels the last one's id stays.
    if (g_variant_lookup(props.get(), "label", "&s", &label)) out[label] = id;
  }
  return out;
}

bool TrayMenu::click(const std::string& label) {
  auto all = items();
  auto it = all.find(label);
  if (it == all.end()) return false;
  Variant r(g_dbus_connection_call_sync(
      bus_.get(), "com.orlisk.app", kMenuPath, "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", it->second, "clicked", g_variant_new_int32(0), 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
  return r != nullptr;
}

}  // namespace orlisk::test
