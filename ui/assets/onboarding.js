// The onboarding view.

import { h } from "./dom.js";

export function mountOnboardingPage(container) {
  container.append(
    h("div", { class: "page" },
      h("header", { class: "page-header" }, h("h1", {}, "Добро пожаловать"))));
  return () => {};
}
