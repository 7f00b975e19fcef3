import { test } from "node:test";
import assert from "node:assert/strict";
import {
  DEFAULT_BINDING, HOTKEY_PRESETS, createModifierTracker, formatBinding, hotkeyPresets, keyFromCode,
} from "../../../ui/assets/lib/hotkey.js";

test("formatBinding labels", () => {
  const cases = [
    [{ modifiers: ["meta", "ctrl"] }, "Ctrl+Win"],
    [{ modifiers: ["alt", "shift"], side: "right" }, "Right Alt+Shift"],
    [{ modifiers: ["ctrl"], key: "f4" }, "Ctrl+F4"],
    [{ modifiers: ["ctrl"], key: "" }, "Ctrl"],
    [{ modifiers: ["shift", "ctrl"], key: "F4" }, "Ctrl+Shift+F4"],
    [{ modifiers: ["alt"], side: "right" }, "Right Alt"],
    [{ modifiers: ["alt"], side: "left" }, "Alt"],
    [{ modifiers: ["meta", "alt", "shift", "ctrl"], key: "a" }, "Ctrl+Alt+Shift+Win+A"],
    [{ modifiers: [] , key: "space" }, "SPACE"],
  ];
  for (const [binding, label] of cases) {
    assert.equal(formatBinding(binding, false), label, JSON.stringify(binding));
  }
});

test("formatBinding names the Mac modifiers", () => {
  assert.equal(formatBinding({ modifiers: ["meta", "ctrl"] }, true), "Ctrl+Cmd");
  assert.equal(formatBinding({ modifiers: ["alt"], side: "right" }, true), "Right Option");
});

test("formatBinding does not reorder the binding it is given", () => {
  const b = { modifiers: ["meta", "ctrl"] };
  formatBinding(b, false);
  assert.deepEqual(b.modifiers, ["meta", "ctrl"]);
});

test("the presets and their labels", () => {
  assert.deepEqual(hotkeyPresets(false).map((p) => [p.binding, p.label]), [
    [{ modifiers: ["ctrl", "meta"] }, "Ctrl+Win"],
    [{ modifiers: ["alt"], side: "right" }, "Right Alt"],
    [{ modifiers: ["ctrl", "shift"] }, "Ctrl+Shift"],
    [{ modifiers: ["alt", "shift"] }, "Alt+Shift"],
  ]);
  assert.deepEqual(hotkeyPresets(true).map((p) => p.label),
    ["Ctrl+Cmd", "Right Option", "Ctrl+Shift", "Shift+Cmd"]);
  assert.deepEqual(hotkeyPresets(true)[3].binding, { modifiers: ["meta", "shift"] });
  // Node's user agent is not a Mac.
  assert.deepEqual(HOTKEY_PRESETS, hotkeyPresets(false));
  assert.ok(Object.isFrozen(HOTKEY_PRESETS[0].binding.modifiers));
});

test("the default binding is Ctrl+Win with neither key nor side", () => {
  assert.deepEqual(DEFAULT_BINDING, { modifiers: ["ctrl", "meta"] });
  assert.equal(formatBinding(DEFAULT_BINDING, false), "Ctrl+Win");
});

test("keyFromCode", () => {
  const cases = [
    ["KeyA", "A"], ["KeyZ", "Z"], ["Digit0", "0"], ["Digit9", "9"], ["F1", "F1"], ["F10", "F10"],
    ["F12", "F12"], ["Space", "SPACE"], ["Tab", "TAB"], ["Enter", "ENTER"], ["Delete", "DELETE"],
    ["F13", null], ["F0", null], ["Numpad1", null], ["NumpadEnter", null], ["ArrowUp", null],
    ["Escape", null], ["Backspace", null], ["Insert", null], ["Home", null], ["ControlLeft", null],
    ["MetaLeft", null], ["Minus", null], ["Keya", null], ["KeyAB", null], ["", null],
    [undefined, null],
  ];
  for (const [code, key] of cases) assert.equal(keyFromCode(code), key, String(code));
});

test("the Super key is tracked from its own events, since metaKey stays false", () => {
  const t = createModifierTracker();
  const press = (code, flags = {}) => ({ code, key: code, ctrlKey: false, altKey: false,
    shiftKey: false, metaKey: false, ...flags });
  assert.deepEqual(t.modifiersOf(press("KeyA", { ctrlKey: true })), ["ctrl"]);
  t.keyDown({ code: "MetaLeft", key: "Meta" });
  assert.deepEqual(t.modifiersOf(press("KeyA", { ctrlKey: true, shiftKey: true })),
    ["ctrl", "shift", "meta"]);
  t.keyUp({ code: "MetaLeft", key: "Meta" });
  assert.deepEqual(t.modifiersOf(press("KeyA")), []);
  // Both Super keys: released one by one.
  t.keyDown({ code: "MetaLeft", key: "Meta" });
  t.keyDown({ code: "MetaRight", key: "Meta" });
  t.keyUp({ code: "MetaLeft", key: "Meta" });
  assert.ok(t.superHeld);
  t.reset();
  assert.ok(!t.superHeld);
  // An engine that does set metaKey is read as well.
  assert.deepEqual(t.modifiersOf(press("KeyA", { metaKey: true, altKey: true })), ["alt", "meta"]);
  // Other keys do not count as Super.
  t.keyDown({ code: "ControlLeft", key: "Control" });
  assert.ok(!t.superHeld);
});
