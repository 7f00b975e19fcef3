/*
 * Prints settings records as their JSON text in failed assertions, adding the legacy hotkey label
 * after a config's JSON when one is set.
 */
#include "support/config_printers.h"

#include "core/bindings_json.h"
#include "core/config_json.h"

namespace orlisk {

void PrintTo(const AppConfig& config, std::ostream* os) {
  *os << test_serialize_app_config(config);
  if (config.hotkey.label) *os << " (legacy label \"" << *config.hotkey.label << "\")";
}

void PrintTo(const HotkeyBinding& binding, std::ostream* os) {
  json::Writer w(json::Style::Compact);
  write_hotkey_binding(w, binding);
  *os << w.text();
}

}  // namespace orlisk
