// The dictionary tab: replacement pairs (how a word is heard -> how it is
// written), with export to and import from a JSON file.
import * as api from "../api.js";
import { h } from "../dom.js";
import { viewLife } from "../view.js";
import { card, messageLine, muted } from "./controls.js";

export const EXPORT_FILE_NAME = "orlisk-dictionary.json";
// A dictionary file is small; anything larger is not one and is not read.
export const MAX_IMPORT_BYTES = 5 * 1024 * 1024;
export const TOO_LARGE_TEXT = "файл больше 5 МБ — это не похоже на словарь.";

export function createDictionaryTab() {
  const state = { entries: [], editingId: null };
  const life = viewLife(render);
  // The form's failures under the form, the import's beside its button.
  const error = messageLine("error-text");
  const importError = messageLine("error-text");

  const heardField = h("input", { type: "text", placeholder: "слышится",
                                  "aria-label": "Как слышится" });
  const replacementField = h("input", { type: "text", placeholder: "писать",
                                        "aria-label": "Как писать" });
  const submitButton = h("button", { type: "button", class: "btn--primary", onclick: submit });
  const cancelButton = h("button", { type: "button", class: "btn--ghost", onclick: stopEditing },
    "Отмена");
  const list = h("ul", { class: "dict-list" });
  const chooser = h("input", { type: "file", accept: "application/json", hidden: true,
                               onchange: importChosen });

  const load = () => life.load(api.listReplacements, (entries) => {
    if (!Array.isArray(entries)) return false;
    state.entries = entries;
  });

  function stopEditing() {
    heardField.value = "";
    replacementField.value = "";
    state.editingId = null;
    error.set("");
    render();
  }

  async function submit() {
    const heard = heardField.value.trim();
    const replacement = replacementField.value.trim();
    if (heard === "" || replacement === "") {
      error.set("Заполните оба поля.");
      return;
    }
    const r = await api.outcome(() => api.upsertReplacement(state.editingId, heard, replacement));
    if (!r.ok) {
      error.set(r.error);
      return;
    }
    stopEditing();
    load();
  }

  function edit(entry) {
    state.editingId = entry.id;
    heardField.value = entry.heard;
    replacementField.value = entry.replacement;
    error.set("");
    render();
  }

  async function remove(entry) {
    if (!(await api.outcome(() => api.deleteReplacement(entry.id))).ok) return;
    if (state.editingId === entry.id) stopEditing();
    load();
  }

  async function exportJson() {
    const r = await api.outcome(api.listReplacements);
    if (!r.ok || !Array.isArray(r.value)) return;
    const entries = r.value;
    const blob = new Blob([JSON.stringify(entries, null, 2)], { type: "application/json" });
    const url = URL.createObjectURL(blob);
    const link = h("a", { href: url, download: EXPORT_FILE_NAME, hidden: true });
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The native side reads the file after the click has been handled.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function importChosen() {
    const file = chooser.files && chooser.files[0];
    // Cleared first, so choosing the same file again is a new choice.
    chooser.value = "";
    if (!file) return;
    const failure = await importFile(file);
    if (!life.alive) return;
    importError.set(failure === null ? "" : "Импорт не удался: " + failure);
    if (failure === null) load();
  }

  // Reads, checks and sends one chosen file; null when it was imported, else
  // the failure's text. A reader's fault keeps its kind ("SyntaxError: ...",
  // "Error: ..."); a command's failure is its bare text.
  async function importFile(file) {
    if (file.size > MAX_IMPORT_BYTES) return TOO_LARGE_TEXT;
    const read = await api.outcome(() => file.text());
    if (!read.ok) return read.error;
    let items;
    try {
      items = JSON.parse(read.value);
    } catch (e) {
      return String(e);  // the parse's fault is a value here, never dropped
    }
    if (!Array.isArray(items)) return String(new Error("Ожидался массив замен"));
    const sent = await api.outcome(() => api.importReplacements(items));
    return sent.ok ? null : sent.error;
  }

  const element = h("div", { class: "tab-body" },
    card("Словарь замен",
      muted("«Как слышится → как писать». Срабатывает и на словоформах (стемминг ru/en)."),
      h("div", { class: "dict-form" }, heardField, h("span", { class: "dict-arrow" }, "→"),
        replacementField, submitButton, cancelButton),
      error.element,
      list),
    card("Экспорт / импорт",
      h("div", { class: "toolbar" },
        h("button", { type: "button", class: "btn--ghost", onclick: exportJson }, "Экспорт JSON"),
        h("button", { type: "button", class: "btn--ghost", onclick: () => chooser.click() },
          "Импорт JSON"),
        chooser),
      importError.element));

  function row(entry) {
    const editing = entry.id === state.editingId;
    return h("li", { class: editing ? "dict-row--editing" : null },
      h("span", { class: "dict-pair" },
        h("strong", {}, entry.heard),
        h("span", {}, " → "),
        h("span", {}, entry.replacement),
        entry.is_demo ? h("span", { class: "badge badge--muted" }, "demo") : null),
      h("span", { class: "dict-actions" },
        h("button", { type: "button", class: "btn--ghost", onclick: () => edit(entry) },
          "Изменить"),
        h("button", { type: "button", class: "btn--ghost", onclick: () => remove(entry) },
          "Удалить")));
  }

  function render() {
    const editing = state.editingId !== null;
    submitButton.textContent = editing ? "Сохранить" : "Добавить";
    cancelButton.hidden = !editing;
    list.replaceChildren(...(state.entries.length
      ? state.entries.map(row)
      : [h("li", { class: "muted" }, "Словарь пуст.")]));
  }

  render();
  load();
  return { element, dispose: life.end };
}
