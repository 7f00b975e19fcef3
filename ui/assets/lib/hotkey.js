// Hotkey bindings as the pages show and capture them: the label of a binding,
// the ready-made bindings, the key names of physical key codes and the
// modifiers held at a key press. Pure: no DOM, so Node can import it.
//
// A binding is { modifiers: ["ctrl", "meta", ...], key?: "A", side?: "right" }.

export const isMac =
  typeof navigator !== "undefined" && /mac/i.test(String(navigator.userAgent ?? ""));

// The order in which a label lists modifiers, whatever order the binding has.
export const MODIFIER_ORDER = Object.freeze(["ctrl", "alt", "shift", "meta"]);

function modifierName(modifier, side, mac) {
  switch (modifier) {
    case "ctrl": return "Ctrl";
    case "shift": return "Shift";
    case "meta": return mac ? "Cmd" : "Win";
    case "alt": return (side === "right" ? "Right " : "") + (mac ? "Option" : "Alt");
    default: return String(modifier);
  }
}

function orderOf(modifier) {
  const i = MODIFIER_ORDER.indexOf(modifier);
  return i < 0 ? MODIFIER_ORDER.length : i;
}

// The label of a binding: "Ctrl+Win", "Ctrl+Shift+F4", "Right Alt".
export function formatBinding(binding, mac = isMac) {
  const modifiers = Array.isArray(binding?.modifiers) ? [...binding.modifiers] : [];
  // A stable sort keeps unknown names in the order the binding gave them.
  modifiers.sort((a, b) => orderOf(a) - orderOf(b));
  const parts = modifiers.map((m) => modifierName(m, binding?.side, mac));
  if (typeof binding?.key === "string" && binding.key !== "") parts.push(binding.key.toUpperCase());
  return parts.join("+");
}

function freezeBinding(binding) {
  return Object.freeze({ ...binding, modifiers: Object.freeze([...binding.modifiers]) });
}

// The four ready bindings, each with its label, for the given platform.
export function hotkeyPresets(mac = isMac) {
  return Object.freeze([
    { modifiers: ["ctrl", "meta"] },
    { modifiers: ["alt"], side: "right" },
    { modifiers: ["ctrl", "shift"] },
    mac ? { modifiers: ["meta", "shift"] } : { modifiers: ["alt", "shift"] },
  ].map((b) => Object.freeze({ binding: freezeBinding(b), label: formatBinding(b, mac) })));
}

export const HOTKEY_PRESETS = hotkeyPresets();

// Ctrl+Win: no key and no side.
export const DEFAULT_BINDING = freezeBinding({ modifiers: ["ctrl", "meta"] });

const NAMED_CODES = new Map([
  ["Space", "SPACE"], ["Tab", "TAB"], ["Enter", "ENTER"], ["Delete", "DELETE"],
]);

// The key name of a physical key code (KeyboardEvent.code, independent of the
// keyboard layout): "KeyA" -> "A", "Digit7" -> "7", "F4" -> "F4",
// "Space" -> "SPACE"; null for every other key (modifiers, keypad, arrows,
// Escape, F13 and above, punctuation).
export function keyFromCode(code) {
  if (typeof code !== "string") return null;
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1];
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  if (/^F([1-9]|1[0-2])$/.test(code)) return code;
  return NAMED_CODES.get(code) ?? null;
}

const SUPER_CODES = new Set(["MetaLeft", "MetaRight", "OSLeft", "OSRight"]);
const SUPER_KEYS = new Set(["Meta", "OS", "Super", "Hyper"]);

// Whether a key event is a press or release of the Windows (Super) key itself.
export function isSuperKey(event) {
  return SUPER_CODES.has(event?.code) || SUPER_KEYS.has(event?.key);
}

// Tracks the Super key from its own key events. WebKitGTK reports metaKey
// false while Super is held, so the modifiers of a press cannot be read from
// the event's flags alone. Feed it every keydown and keyup of the element
// that captures keys, and reset() it when that element loses the focus (a
// release outside it is never seen).
export function createModifierTracker() {
  const superDown = new Set();
  return {
    keyDown(event) {
      if (isSuperKey(event)) superDown.add(event.code || event.key);
    },
    keyUp(event) {
      if (isSuperKey(event)) superDown.delete(event.code || event.key);
    },
    reset() {
      superDown.clear();
    },
    get superHeld() {
      return superDown.size > 0;
    },
    // The modifiers held at this press, in MODIFIER_ORDER.
    modifiersOf(event) {
      const state = (name) =>
        typeof event?.getModifierState === "function" && event.getModifierState(name) === true;
      const held = {
        ctrl: !!event?.ctrlKey,
        alt: !!event?.altKey,
        shift: !!event?.shiftKey,
        meta: !!event?.metaKey || state("Meta") || state("OS") || superDown.size > 0,
      };
      return MODIFIER_ORDER.filter((m) => held[m]);
    },
  };
}
