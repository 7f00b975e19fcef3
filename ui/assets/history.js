// The history view.

import { h } from "./dom.js";

export function mountHistoryPage(container) {
  container.append(
    h("div", { class: "page" },
      h("header", { class: "page-header" }, h("h1", {}, "История"))));
  return () => {};
}
