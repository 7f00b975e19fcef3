// The settings view.

import { h } from "../dom.js";

export function mountSettingsPage(container) {
  container.append(
    h("div", { class: "page" },
      h("header", { class: "page-header" },
        h("h1", {}, "Орлиск — Настройки"),
        h("p", { class: "subtitle" }, "Голосовая диктовка с локальным и облачным STT"))));
  return () => {};
}
