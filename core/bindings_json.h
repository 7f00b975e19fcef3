// JSON forms of the hotkey records (see core/json.h for the shared rules).
//
// Written (config.json and command replies alike):
//   HotkeyBinding  {"modifiers":["ctrl","meta"],"key":"F9","side":"right"}
//                  key and side only when set, never as null.
//   HotkeyConfig   {"binding":{...},"toggle_enabled":true}; the legacy label
//                  is never written.
// Read:
//   HotkeyBinding  object or array [modifiers, key, side] of 1 to 3 values;
//                  "modifiers" required; key and side may be null (none);
//                  each modifier and the side as its wire name (exact case)
//                  or as {"ctrl": null}.
//   HotkeyConfig   object or array [binding, toggle_enabled, label], every
//                  member optional: the default binding, true, none; only
//                  the label accepts null.
//
// Thread rule: pure functions, safe from any thread.
#pragma once

#include "core/bindings.h"
#include "core/error.h"
#include "core/json.h"

namespace orlisk {

// Each fails with the JSON reader's message; `out` is then unspecified.
Status read_hotkey_binding(const json::Value& v, json::Duplicates dup, HotkeyBinding& out);
Status read_hotkey_config(const json::Value& v, json::Duplicates dup, HotkeyConfig& out);

void write_hotkey_binding(json::Writer& w, const HotkeyBinding& binding);
void write_hotkey_config(json::Writer& w, const HotkeyConfig& config);

}  // namespace orlisk
