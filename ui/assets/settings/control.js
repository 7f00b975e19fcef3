// The hotkey tab: the current combination, capturing a new one from the
// keyboard, the ready presets, the double-tap latch and autostart.
import * as api from "../api.js";
import { DEFAULT_BINDING, HOTKEY_PRESETS, formatBinding } from "../api.js";
import { h } from "../dom.js";
import { createModifierTracker, keyFromCode } from "../lib/hotkey.js";
import { card, messageLine, muted, savePatch, switchRow } from "./controls.js";

const CAPTURE_PROMPT = "Нажмите новое сочетание… (модификатор + клавиша, Esc — отмена)";
const NO_MODIFIER = "Нужен минимум один модификатор — одиночная клавиша запрещена.";

export function createControlTab(page) {
  let capturing = false;
  let disposed = false;
  const held = createModifierTracker();
  const error = messageLine("error-text");

  async function save(patch) {
    error.set("");
    const failure = await savePatch(page, patch);
    if (disposed) return;
    error.set(failure);
    render();
  }

  // While the box waits, the global hotkey is held back, so pressing the
  // current combination neither starts a dictation nor is kept from the box.
  function holdHotkey(active) {
    api.outcome(() => api.setHotkeyCapture(active));
  }

  const label = h("span", { class: "mono" });
  const captureBox = h("div", { class: "capture-box", tabindex: 0, role: "textbox",
                                "aria-label": "Новое сочетание" }, CAPTURE_PROMPT);
  const buttons = h("div", { class: "toolbar" },
    h("button", { type: "button", class: "btn--primary", onclick: openCapture },
      "Задать сочетание"),
    h("button", { type: "button", class: "btn--ghost",
                  onclick: () => save({ hotkey_binding: DEFAULT_BINDING }) },
      "Сбросить по умолчанию"));

  function openCapture() {
    error.set("");
    capturing = true;
    held.reset();
    holdHotkey(true);
    render();
    captureBox.focus();
  }

  function closeCapture() {
    if (!capturing) return;
    capturing = false;
    holdHotkey(false);
    render();
  }

  captureBox.addEventListener("keydown", (e) => {
    e.preventDefault();
    held.keyDown(e);
    if (e.key === "Escape") {
      closeCapture();
      return;
    }
    const key = keyFromCode(e.code);
    if (!key) return;
    const modifiers = held.modifiersOf(e);
    if (modifiers.length === 0) {
      error.set(NO_MODIFIER);
      return;
    }
    closeCapture();
    save({ hotkey_binding: { modifiers, key } });
  });
  captureBox.addEventListener("keyup", (e) => held.keyUp(e));
  captureBox.addEventListener("blur", closeCapture);

  const toggleSwitch = switchRow({ label: "Двойное нажатие включает непрерывную запись",
    onToggle: (on) => save({ toggle_enabled: on }) });
  const autostartSwitch = switchRow({ label: "Запускать при старте системы",
    note: "«Орлиск» будет готов в трее сразу после включения компьютера — диктовка по горячей " +
          "клавише работает без ручного запуска.",
    noteBelow: true,
    onToggle: (on) => save({ autostart: on }) });

  const element = h("div", { class: "tab-body" },
    card("Горячая клавиша",
      h("ul", { class: "meta-list" },
        h("li", {}, h("span", { class: "label" }, "Текущее сочетание"), label)),
      captureBox,
      buttons,
      muted("Или выберите готовое сочетание модификаторов:"),
      h("div", { class: "toolbar" }, HOTKEY_PRESETS.map((preset) =>
        h("button", { type: "button", class: "btn--ghost",
                      onclick: () => save({ hotkey_binding: preset.binding }) }, preset.label))),
      error.element,
      muted("Сочетания, занятые другими программами, определить заранее нельзя — если диктовка " +
            "не срабатывает, выберите другое сочетание.")),
    card("Режим записи",
      muted("Удержание клавиши (push-to-talk) работает всегда. Дополнительно можно включить " +
            "старт непрерывной записи двойным нажатием."),
      toggleSwitch.element),
    card("Запуск", autostartSwitch.element));

  function render() {
    const cfg = page.config;
    label.textContent = formatBinding(cfg.hotkey.binding);
    captureBox.hidden = !capturing;
    buttons.hidden = capturing;
    toggleSwitch.update({ checked: cfg.hotkey.toggle_enabled });
    autostartSwitch.update({ checked: cfg.autostart });
  }

  render();
  return {
    element,
    update: render,
    dispose() {
      disposed = true;
      closeCapture();
    },
  };
}
