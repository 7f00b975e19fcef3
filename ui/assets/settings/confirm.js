// A confirmation question drawn inside the page, in the page's language:
// the text (line breaks kept), "ОК" and "Отмена". Resolves true for ОК;
// Отмена, Esc and a click beside the box resolve false. The question lives
// in host, so it goes away with the view that asked it.
//
// It is a modal <dialog>: while it is open the rest of the page is inert
// (no click, no focus, no key reaches a control behind it), the keyboard
// focus stays on its two buttons, and Esc is heard on the whole document,
// wherever the focus was when the question opened.
import { h } from "../dom.js";

// Tab, with or without Shift. For Shift+Tab a keyboard sends the X key
// symbol ISO_Left_Tab, which WebKitGTK reports as key "Unidentified"; its
// code is "Tab" and its key code 9, as for Tab.
function isTab(e) {
  return e.key === "Tab" || e.code === "Tab" || e.keyCode === 9;
}

export function confirmInPage(text, host) {
  return new Promise((resolve) => {
    const previous = document.activeElement;
    let done = false;
    const ok = h("button", { type: "button", class: "btn--primary", onclick: () => finish(true) },
      "ОК");
    const cancel = h("button", { type: "button", class: "btn--ghost",
      onclick: () => finish(false) }, "Отмена");
    const textEl = h("p", { class: "confirm-text" }, text);
    // The box's padding sits on an inner block, so a click whose target is
    // the dialog itself fell on the backdrop beside the box.
    const dialog = h("dialog", { class: "confirm-dialog", role: "alertdialog",
                                 "aria-label": "Подтверждение",
                                 onclick: (e) => { if (e.target === dialog) finish(false); },
                                 oncancel: (e) => { e.preventDefault(); finish(false); } },
      h("div", { class: "confirm-box" }, textEl,
        h("div", { class: "toolbar confirm-actions" }, cancel, ok)));

    function onKey(e) {
      if (!dialog.isConnected) return finish(false);
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        finish(false);
      } else if (isTab(e)) {
        // Forward and backward (Shift+Tab) alike, the focus goes round the
        // two buttons and never to the box or past it.
        e.preventDefault();
        const order = [cancel, ok];
        const at = order.indexOf(document.activeElement);
        const step = e.shiftKey ? -1 : 1;
        const next = at < 0 ? (e.shiftKey ? cancel : ok)
                            : order[(at + step + order.length) % order.length];
        next.focus();
      }
    }

    function finish(answer) {
      if (done) return;
      done = true;
      document.removeEventListener("keydown", onKey, true);
      if (dialog.open) dialog.close();
      dialog.remove();
      if (previous && previous.isConnected && typeof previous.focus === "function") {
        previous.focus({ preventScroll: true });
      }
      resolve(answer);
    }

    document.addEventListener("keydown", onKey, true);
    host.append(dialog);
    dialog.showModal();
    ok.focus();
    // A click on an option's text ends by WebKit focusing the label's
    // control, after the change that opened this question: take the focus
    // back into the question once that click is over.
    setTimeout(() => {
      if (!done && !dialog.contains(document.activeElement)) ok.focus();
    }, 0);
  });
}
