// A confirmation question drawn inside the page, in the page's language:
// the text (line breaks kept), "ОК" and "Отмена". Resolves true for ОК;
// Отмена, Esc and a click beside the box resolve false. The question lives
// in host, so it goes away with the view that asked it.
import { h } from "../dom.js";

export function confirmInPage(text, host) {
  return new Promise((resolve) => {
    const previous = document.activeElement;
    let done = false;
    const finish = (answer) => {
      if (done) return;
      done = true;
      backdrop.remove();
      if (previous && typeof previous.focus === "function") previous.focus();
      resolve(answer);
    };
    const ok = h("button", { type: "button", class: "btn--primary", onclick: () => finish(true) },
      "ОК");
    const cancel = h("button", { type: "button", class: "btn--ghost",
      onclick: () => finish(false) }, "Отмена");
    const box = h("div", { class: "confirm-box", role: "alertdialog", "aria-modal": "true" },
      h("p", { class: "confirm-text" }, text),
      h("div", { class: "toolbar confirm-actions" }, cancel, ok));
    const backdrop = h("div", { class: "confirm-backdrop", onclick: (e) => {
      if (e.target === backdrop) finish(false);
    } }, box);
    backdrop.addEventListener("keydown", (e) => {
      if (e.key === "Escape") {
        e.preventDefault();
        finish(false);
      } else if (e.key === "Tab") {
        // The focus stays on the two buttons while the question is open.
        e.preventDefault();
        (document.activeElement === ok ? cancel : ok).focus();
      }
    });
    host.appendChild(backdrop);
    ok.focus();
  });
}
