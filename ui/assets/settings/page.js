// The settings view: loads the settings, follows the pause state, and shows
// one of six tabs. Tabs that change settings get the page's copy of the
// settings and a callback that takes the `config` of each save reply.
import * as api from "../api.js";
import { h } from "../dom.js";
import { viewLife } from "../view.js";
import { createRecognitionTab } from "./recognition.js";
import { createControlTab } from "./control.js";
import { createDictionaryTab } from "./dictionary.js";
import { createPipelineTab } from "./pipeline.js";
import { createProfilesTab } from "./profiles.js";
import { createSnippetsTab } from "./snippets.js";

export const SETTINGS_TABS = [
  { key: "recognition", label: "Распознавание", create: createRecognitionTab },
  { key: "control", label: "Управление", create: createControlTab },
  { key: "dictionary", label: "Словарь", create: createDictionaryTab },
  { key: "pipeline", label: "Обработка", create: createPipelineTab },
  { key: "profiles", label: "Профили", create: createProfilesTab },
  { key: "snippets", label: "Сниппеты", create: createSnippetsTab },
];

// Draws the view into container; returns the function that ends it.
export function mountSettingsPage(container) {
  const state = { config: null, dbDegraded: false, perfThreads: 0, modelsDir: null,
                  active: "recognition" };
  const root = h("main", { class: "page" }, h("p", {}, "Загрузка…"));
  const life = viewLife(render);
  let built = null;  // the parts drawn after the first load
  let tab = null;    // the active tab: { element, update?, dispose? }

  // What a tab sees of the page.
  const page = {
    get config() { return state.config; },
    get perfThreads() { return state.perfThreads; },
    get modelsDir() { return state.modelsDir; },
    saved(config) {
      if (!life.alive || !config) return;
      state.config = config;
      render();
    },
  };

  // A failure keeps "Загрузка…" or the copy the page has.
  const load = () => life.load(api.getSettings, (reply) => {
    if (!reply || !reply.config) return false;
    state.config = reply.config;
    state.dbDegraded = Boolean(reply.db_degraded);
    state.perfThreads = Number(reply.perf_threads) || 0;
    if (typeof reply.models_dir === "string") state.modelsDir = reply.models_dir;
  });

  async function togglePause() {
    const paused = !state.config.paused;
    if ((await api.outcome(() => api.setPaused(paused))).ok) load();
  }

  function build() {
    const pause = h("button", { type: "button", onclick: togglePause });
    const banner = h("div", { class: "banner banner--warn", role: "status" },
      "База данных недоступна — данные этой сессии не сохранятся после перезапуска.");
    const tabButtons = SETTINGS_TABS.map((t) =>
      h("button", { type: "button", role: "tab", class: "tab", "data-tab": t.key,
                    onclick: () => choose(t.key) }, t.label));
    const tabbar = h("nav", { class: "tabbar", role: "tablist" }, tabButtons);
    const slot = h("div", { class: "tab-panel", role: "tabpanel" });
    root.replaceChildren(
      h("header", { class: "page-header settings-header" },
        h("div", {},
          h("h1", {}, "Орлиск — Настройки"),
          h("p", { class: "subtitle" }, "Голосовая диктовка с локальным и облачным STT")),
        pause),
      banner, tabbar, slot);
    return { pause, banner, tabButtons, slot };
  }

  function choose(key) {
    if (key === state.active && tab) return;
    state.active = key;
    mountTab();
    render();
  }

  function mountTab() {
    if (tab && tab.dispose) tab.dispose();
    const spec = SETTINGS_TABS.find((t) => t.key === state.active);
    tab = spec.create(page);
    built.slot.replaceChildren(tab.element);
  }

  function render() {
    if (!state.config) return;
    if (!built) {
      built = build();
      mountTab();
    }
    const paused = Boolean(state.config.paused);
    built.pause.textContent = paused ? "Возобновить" : "Пауза";
    built.pause.className = paused ? "btn--primary" : "btn--ghost";
    built.banner.hidden = !state.dbDegraded;
    for (const b of built.tabButtons) {
      const on = b.dataset.tab === state.active;
      b.className = on ? "tab tab--active" : "tab";
      b.setAttribute("aria-selected", on ? "true" : "false");
    }
    if (tab && tab.update) tab.update();
  }

  container.append(root);
  const stopPaused = api.subscribe("paused-changed", () => load());
  load();

  return () => {
    life.end();
    stopPaused();
    if (tab && tab.dispose) tab.dispose();
    tab = null;
  };
}
