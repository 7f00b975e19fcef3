// Small building blocks shared by the settings tabs: the settings save, a
// switch row, a card, a message line that scrolls into view, and a text
// field whose value is set without moving the caret.
import * as api from "../api.js";
import { h } from "../dom.js";

// Saves a settings patch and hands the reply's settings to the page.
// Resolves to "" on success, else to the failure's text.
export async function savePatch(page, patch) {
  const r = await api.outcome(() => api.saveSettings(patch));
  if (!r.ok) return r.error;
  page.saved(r.value?.config);
  return "";
}

export function card(title, ...children) {
  return h("section", { class: "card" }, title ? h("h2", {}, title) : null, ...children);
}

export function muted(...children) {
  return h("p", { class: "muted" }, ...children);
}

// Scrolls the page as little as needed to show el whole: an answer to a
// click below the window's edge would look like no answer at all. It is
// done once the caller's present work is over, so that what the caller
// draws after it (a button that appears above it) is taken into account.
export function reveal(el) {
  queueMicrotask(() => {
    if (el.isConnected && el.getClientRects().length > 0) el.scrollIntoView({ block: "nearest" });
  });
}

// A line that shows a text when it has one and is absent otherwise. A new
// text is scrolled into view (see reveal).
export function messageLine(className) {
  const el = h("p", { class: className, hidden: true });
  return {
    element: el,
    set(text) {
      const value = text === undefined || text === null ? "" : String(text);
      const changed = value !== el.textContent || el.hidden;
      el.textContent = value;
      el.hidden = value === "";
      if (changed && value !== "") reveal(el);
    },
    get text() {
      return el.textContent;
    },
  };
}

// A check box with its bold text and optional note, which follows the text
// or, with `noteBelow`, stands on the next line. `onToggle(checked)` runs on
// each change; `update({checked, disabled})` sets the shown state.
export function switchRow({ label, note, noteBelow = false, onToggle }) {
  const input = h("input", { type: "checkbox", onchange: () => onToggle(input.checked) });
  const noteEl = note ? h(noteBelow ? "div" : "span", { class: "muted" }, note) : null;
  const row = h("label", { class: "switch-row" }, input,
    h("span", {}, h("strong", {}, label), noteEl));
  return {
    element: row,
    input,
    update({ checked, disabled = false }) {
      input.checked = Boolean(checked);
      input.disabled = Boolean(disabled);
    },
  };
}

// Sets a field's text only when it differs, so the caret stays where it is.
export function setFieldValue(field, value) {
  const text = value === undefined || value === null ? "" : String(value);
  if (field.value !== text) field.value = text;
}

