// Key events as WebKitGTK reports them for a real keyboard, read by the
// hotkey module (the Super key never sets metaKey there).
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { startBrowser, test } from "../harness/browser.mjs";

let browser;
before(async () => { browser = await startBrowser(); });
after(() => browser?.close());

test("the modifiers held at a press, the Super key included", async () => {
  const page = await browser.open("/__fixtures/keys.html");
  await page.waitFor(() => Array.isArray(window.pressed) && document.activeElement?.id === "box");
  await page.xkeys("ctrl+shift+a", "super+ctrl+F4", "alt+Delete", "super+d", "a", "ctrl+KP_1", "super+Escape");
  const pressed = await page.waitFor(() => window.pressed.some((p) => p.code === "Escape") && window.pressed);
  const finals = pressed.filter((p) => p.key_name !== null).map((p) => [p.key_name, p.modifiers]);
  assert.deepEqual(finals, [
    ["A", ["ctrl", "shift"]],
    ["F4", ["ctrl", "meta"]],
    ["DELETE", ["alt"]],
    ["D", ["meta"]],
    ["A", []],
  ]);
  const superKey = pressed.find((p) => p.key === "Super");
  assert.deepEqual(superKey && [superKey.metaKey, superKey.modifiers], [false, ["meta"]]);
  // Escape with Super held: the tracker still sees Super.
  assert.deepEqual(pressed.at(-1).modifiers, ["meta"]);
  assert.equal(pressed.find((p) => p.code === "Numpad1")?.key_name, null);
});
