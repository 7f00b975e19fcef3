// The program's tray menu as a panel sees it: the item labels and ids of
// its exported D-Bus menu, and clicks on them, over the session bus.
//
//   TrayMenu menu;
//   wait_until([&] { return menu.items().count("Пауза") == 1; });
//   menu.click("Выход");
//
// Thread rule: one thread at a time; calls block (up to 5 s each).
#pragma once

#include <gio/gio.h>

#include <map>
#include <string>

#include "app/platform/glib_ptr.h"

namespace orlisk::test {

class TrayMenu {
 public:
  TrayMenu();  // connects to the session bus
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  // Label -> id of the top-level items; empty when the menu is not there.
  std::map<std::string, int> items();
  // Clicks the top-level item with that label; false when there is none or
  // the program did not answer.
  bool click(const std::string& label);

 private:
  GObjectPtr<GDBusConnection> bus_;  // none without a session bus
};

}  // namespace orlisk::test
