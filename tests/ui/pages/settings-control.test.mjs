// The hotkey tab: capturing a combination from the keyboard, the presets,
// the reset, the two switches and the refusal of a reserved combination.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { test } from "../harness/browser.mjs";
import { config, openBrowser, openSettings, patches, replies, settingsReply }
  from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser?.close());

const boxOpen = (page) => page.eval(() => {
  const box = document.querySelector(".capture-box");
  return !!box && !box.hidden;
});
const captureCalls = async (page) =>
  (await page.calls("set_hotkey_capture")).map((c) => c.args.active);
const saveCount = (page) => page.eval(() =>
  window.__standin.calls.filter((c) => c.cmd === "save_settings").length);

async function openCapture(page) {
  await page.click("button", { text: "Задать сочетание" });
  await page.waitFor(() => document.activeElement?.classList.contains("capture-box"));
}

test("Ctrl+Shift+A is saved and becomes the label; the hotkey is held back meanwhile", async () => {
  const saved = config({ hotkey: { binding: { modifiers: ["ctrl", "shift"], key: "A" } } });
  const page = await openSettings(browser, replies({ save_settings: settingsReply(saved) }),
                                  "Управление");
  await page.waitForText(".mono", "Ctrl+Win");
  await openCapture(page);
  assert.equal(await page.text(".capture-box"),
    "Нажмите новое сочетание… (модификатор + клавиша, Esc — отмена)");
  await page.screenshot("/tmp/settings-control-capture.png");
  // Modifiers alone and keys without a name keep it waiting.
  await page.keys("Control");
  await page.keys("Shift");
  await page.xkeys("super");
  await page.keys("Control", "ArrowLeft");
  await page.keys("Control", "Numpad1");
  await page.keys("Control", "Backspace");
  await page.keys("Control", "Insert");
  await page.keys("Control", "Home");
  assert.equal(await boxOpen(page), true);
  assert.equal(await saveCount(page), 0);

  await page.keys("Control", "Shift", "a");
  await page.waitForText(".mono", "Ctrl+Shift+A");
  assert.deepEqual(await patches(page), [{ hotkey_binding: { modifiers: ["ctrl", "shift"], key: "A" } }]);
  assert.equal(await boxOpen(page), false);
  assert.deepEqual(await captureCalls(page), [true, false]);
});

test("a key alone is refused in the page; Ctrl+F10 next is saved", async () => {
  const page = await openSettings(browser, replies(), "Управление");
  await openCapture(page);
  await page.keys("a");
  await page.waitForText(".error-text", "Нужен минимум один модификатор — одиночная клавиша запрещена.");
  assert.equal(await boxOpen(page), true);
  await page.keys("Control", "F10");
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "save_settings"));
  assert.deepEqual(await patches(page), [{ hotkey_binding: { modifiers: ["ctrl"], key: "F10" } }]);
});

test("the Windows key counts as meta; Tab and Delete are keys of their own", async () => {
  const page = await openSettings(browser, replies(), "Управление");
  await openCapture(page);
  await page.xkeys("super+alt+d");
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "save_settings"));
  await openCapture(page);
  await page.keys("Control", "Tab");
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 2);
  await openCapture(page);
  await page.keys("Control", "Alt", "Delete");
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 3);
  assert.deepEqual(await patches(page), [
    { hotkey_binding: { modifiers: ["alt", "meta"], key: "D" } },
    { hotkey_binding: { modifiers: ["ctrl"], key: "TAB" } },
    { hotkey_binding: { modifiers: ["ctrl", "alt"], key: "DELETE" } }]);
});

test("Esc, Shift+Esc and a click outside close the box without saving", async () => {
  const page = await openSettings(browser, replies(), "Управление");
  await openCapture(page);
  await page.keys("Escape");
  assert.equal(await boxOpen(page), false);
  await openCapture(page);
  await page.keys("Shift", "Escape");
  assert.equal(await boxOpen(page), false);
  await openCapture(page);
  await page.click("h1");
  await page.waitFor(() => document.querySelector(".capture-box").hidden);
  assert.equal(await saveCount(page), 0);
  assert.deepEqual(await captureCalls(page), [true, false, true, false, true, false]);
});

test("leaving the tab while capturing ends the hold on the hotkey", async () => {
  const page = await openSettings(browser, replies(), "Управление");
  await openCapture(page);
  await page.eval(() => document.querySelectorAll(".tab")[3].click());
  await page.waitForText(".card h2", "Обработка текста");
  assert.deepEqual(await captureCalls(page), [true, false]);
});

test("a reserved combination is refused by the native side; the label stays", async () => {
  const refusal = "Сочетание «Alt+Tab» зарезервировано системой — выберите другое.";
  const page = await openSettings(browser, replies({ save_settings: { $error: refusal } }),
                                  "Управление");
  await openCapture(page);
  await page.keys("Alt", "Tab");
  await page.waitForText(".error-text", refusal);
  assert.equal(await page.text(".mono"), "Ctrl+Win");
  assert.deepEqual(await patches(page), [{ hotkey_binding: { modifiers: ["alt"], key: "TAB" } }]);
  await page.screenshot("/tmp/settings-control-refused.png");
  // Opening the box again clears the text.
  await openCapture(page);
  assert.equal(await page.eval(() => document.querySelector(".error-text").hidden), true);
});

test("presets and reset send exactly their bindings", async () => {
  const page = await openSettings(browser, replies({
    save_settings: { $sequence: [
      settingsReply(config({ hotkey: { binding: { modifiers: ["ctrl", "meta"] } } })),
      settingsReply(config({ hotkey: { binding: { modifiers: ["alt"], side: "right" } } })),
      settingsReply(config({ hotkey: { binding: { modifiers: ["ctrl", "shift"] } } })),
      settingsReply(config({ hotkey: { binding: { modifiers: ["alt", "shift"] } } })),
      settingsReply(config()),
    ] },
  }), "Управление");
  const presetTexts = await page.eval(() => [...document.querySelectorAll(".toolbar")][1]
    .textContent);
  assert.equal(presetTexts, "Ctrl+WinRight AltCtrl+ShiftAlt+Shift");
  for (const label of ["Ctrl+Win", "Right Alt", "Ctrl+Shift", "Alt+Shift"]) {
    await page.click(".toolbar button", { text: label });
    await page.waitForText(".mono", label);
  }
  await page.click("button", { text: "Сбросить по умолчанию" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 5);
  assert.deepEqual(await patches(page), [
    { hotkey_binding: { modifiers: ["ctrl", "meta"] } },
    { hotkey_binding: { modifiers: ["alt"], side: "right" } },
    { hotkey_binding: { modifiers: ["ctrl", "shift"] } },
    { hotkey_binding: { modifiers: ["alt", "shift"] } },
    { hotkey_binding: { modifiers: ["ctrl", "meta"] } }]);
});

test("double tap and autostart switches save; a failure shows and the switch goes back", async () => {
  const page = await openSettings(browser, replies({
    save_settings: { $sequence: [
      settingsReply(config({ hotkey: { toggle_enabled: false } })),
      { $error: "failed to read config: Permission denied" }] },
  }), "Управление");
  await page.click("label.switch-row", { text: "Двойное нажатие" });
  await page.waitFor(() => !document.querySelectorAll("label.switch-row input")[0].checked);
  await page.click("label.switch-row", { text: "Запускать при старте системы" });
  await page.waitForText(".error-text", "failed to read config: Permission denied");
  assert.equal(await page.eval(() => document.querySelectorAll("label.switch-row input")[1].checked),
    true);
  assert.deepEqual(await patches(page), [{ toggle_enabled: false }, { autostart: false }]);
  await page.screenshot("/tmp/settings-control.png");
});
