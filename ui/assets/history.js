// The history window: the newest dictations with source, program and time,
// a copy button for each text, reload and clear. Texts and program names
// are shown as text.
import { clearHistory, listHistory, outcome } from "./api.js";
import { h } from "./dom.js";
import { viewLife } from "./view.js";

// Draws the history view into container; returns the function that takes it down.
export function mountHistoryPage(container) {
  const state = { entries: [] };
  const life = viewLife(render);

  const list = h("div");
  const view = h("main", { class: "page" },
    h("header", { class: "page-header" },
      h("h1", {}, "Орлиск — История"),
      h("p", { class: "subtitle" }, "Последние 200 диктовок")),
    h("section", { class: "card" },
      h("div", { class: "toolbar" },
        h("button", { type: "button", onclick: clear }, "Очистить"),
        h("button", { type: "button", onclick: load }, "Обновить")),
      list));

  function render() {
    if (state.entries.length === 0) {
      list.replaceChildren(h("p", { class: "muted" }, "История пуста."));
      return;
    }
    list.replaceChildren(h("ul", { class: "history-list" }, state.entries.map(entryItem)));
  }

  function entryItem(entry) {
    const text = String(entry?.text ?? "");
    return h("li", {},
      h("div", { class: "history-meta" },
        h("span", {}, String(entry?.source ?? "")),
        typeof entry?.app_name === "string" && entry.app_name !== "" ? h("span", {}, entry.app_name) : null,
        h("span", {}, formatTime(entry?.created_at))),
      h("p", {}, text),
      h("button", { type: "button", onclick: () => copy(text) }, "Копировать"));
  }

  // A failure leaves the list as it was.
  function load() {
    return life.load(listHistory, (entries) => {
      if (!Array.isArray(entries)) return false;
      state.entries = entries;
    });
  }

  async function clear() {
    if ((await outcome(clearHistory)).ok) await load();
  }

  render();
  container.replaceChildren(view);
  load();
  return life.end;
}

// Local date and time in the page's default locale.
function formatTime(ms) {
  const d = new Date(Number(ms));
  return Number.isNaN(d.getTime()) ? "" : d.toLocaleString();
}

// A failed write shows nothing.
function copy(text) {
  outcome(() => navigator.clipboard?.writeText(text));
}
