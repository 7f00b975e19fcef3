/*
 * Converts the hotkey records between parsed JSON and their structs. Each reader resets its
 * output, then gives json::read_record a table of fields whose lambdas store straight into that
 * output. The config functions hand the nested binding to the binding functions.
 */
#include "core/bindings_json.h"

namespace orlisk {

using json::Duplicates;
using json::Value;

Status read_hotkey_binding(const Value& v, Duplicates dup, HotkeyBinding& out) {
  out = HotkeyBinding{};
  // The order of entries matters: it is also the order of values in the array form.
  return json::read_record(v, dup, "HotkeyBinding", {
      {"modifiers", json::kRequired,
       [&](const Value& x) {
         return json::read_list(x, out.modifiers, [&](const Value& e, HotkeyModifier& m) {
           return json::read_enum(e, dup, "HotkeyModifier", kHotkeyModifierNames, m);
         });
       }},
      {"key", json::kOptional,
       [&](const Value& x) { return json::read_optional(x, out.key, json::read_string); }},
      {"side", json::kOptional,
       [&](const Value& x) {
         return json::read_optional(x, out.side, [&](const Value& e, KeySide& s) {
           return json::read_enum(e, dup, "KeySide", kKeySideNames, s);
         });
       }},
  });
}

Status read_hotkey_config(const Value& v, Duplicates dup, HotkeyConfig& out) {
  // Members absent from the JSON keep these defaults. A binding that is present replaces the
  // default one whole, since its reader resets it first: {"binding":{"modifiers":["ctrl"]}} ends
  // with no key, whatever the default has.
  out = default_hotkey_config();
  return json::read_record(v, dup, "HotkeyConfig", {
      {"binding", json::kOptional,
       [&](const Value& x) { return read_hotkey_binding(x, dup, out.binding); }},
      {"toggle_enabled", json::kOptional,
       [&](const Value& x) { return json::read_bool(x, out.toggle_enabled); }},
      {"label", json::kOptional,
       [&](const Value& x) { return json::read_optional(x, out.label, json::read_string); }},
  });
}

void write_hotkey_binding(json::Writer& w, const HotkeyBinding& binding) {
  w.begin_object();
  w.key("modifiers").begin_array();
  for (HotkeyModifier m : binding.modifiers) w.string(wire_name(m));
  w.end_array();
  if (binding.key) w.key("key").string(*binding.key);
  if (binding.side) w.key("side").string(wire_name(*binding.side));
  w.end_object();
}

void write_hotkey_config(json::Writer& w, const HotkeyConfig& config) {
  w.begin_object();
  // The name goes first because write_hotkey_binding emits only the value.
  w.key("binding");
  write_hotkey_binding(w, config.binding);
  w.key("toggle_enabled").boolean(config.toggle_enabled);
  w.end_object();
}

}  // namespace orlisk
