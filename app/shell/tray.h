// The notification-area icon and its menu, on libayatana-appindicator3.
//
//   auto tray = Tray::create({
//       .id = "main", .tooltip = "Орлиск", .icon_png = *asset_bytes("/orlisk-icon.png"),
//       .items = {{"settings", "Настройки"}, {"pause", "Пауза"}, {}, {"quit", "Выход"}},
//       .activate_item = "settings",
//       .on_menu = [](const std::string& id) { ... }});
//   (*tray)->set_item_label("pause", "✓ Пауза");
//   tray->reset();  // removes the icon
//
// An indicator shows its menu on a click and reports no left click of its
// own; the one click it reports (secondary activate, the middle button on
// most hosts) runs activate_item as if that item had been chosen. The icon
// image is written to $XDG_RUNTIME_DIR and named by its full path, from
// where the indicator host (or, on a desktop without one, the library's
// own status icon) reads it; it is removed with the tray.
//
// Thread rule: UI thread only (create, every method, the destructor);
// on_menu runs there too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace orlisk::shell {

struct TrayMenuItem {
  std::string id;     // empty: a separator
  std::string label;
};

struct TrayOptions {
  std::string id = "main";         // also names the indicator and its icon file
  std::string tooltip;
  std::string icon_png;             // the icon image, PNG bytes
  std::vector<TrayMenuItem> items;  // in menu order
  std::string activate_item;        // item run by the icon's own click; "" for none
  std::function<void(const std::string& id)> on_menu;
};

class Tray {
 public:
  // Builds and shows the icon. Fails when the icon file cannot be written or
  // the indicator cannot be made.
  static Result<std::unique_ptr<Tray>> create(TrayOptions options);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  const std::string& id() const;
  // Changes an item's text. Fails when no item has that id.
  Status set_item_label(std::string_view item_id, std::string_view label);

  // Test hooks on the real menu widgets: the labels in menu order ("" for a
  // separator), choosing an item as the user does, and the item that the
  // indicator's own click runs ("" when none).
  std::vector<std::string> test_labels() const;
  Status test_activate(std::string_view item_id);
  std::string test_click_target() const;

  // Implementation details follow.
  struct Impl;

 private:
  explicit Tray(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk::shell
