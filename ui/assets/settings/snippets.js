// The snippets tab: named text templates inserted by voice.
import * as api from "../api.js";
import { h } from "../dom.js";
import { viewLife } from "../view.js";
import { card, muted } from "./controls.js";
import { firstChars } from "./format.js";

export const SNIPPET_PREVIEW_CHARS = 80;

export function createSnippetsTab() {
  let snippets = [];
  const life = viewLife(render);

  const nameField = h("input", { type: "text", placeholder: "Имя", "aria-label": "Имя сниппета" });
  const bodyField = h("textarea", { rows: 3, placeholder: "Текст шаблона",
                                    "aria-label": "Текст шаблона" });
  const list = h("ul", { class: "snippet-list" });

  const load = () => life.load(api.listSnippets, (reply) => {
    if (!Array.isArray(reply)) return false;
    snippets = reply;
  });

  async function submit() {
    const name = nameField.value.trim();
    if (name === "") return;
    // A failure leaves both fields filled.
    if (!(await api.outcome(() => api.upsertSnippet(name, bodyField.value))).ok) return;
    nameField.value = "";
    bodyField.value = "";
    load();
  }

  async function remove(snippet) {
    if (!(await api.outcome(() => api.deleteSnippet(snippet.id))).ok) return;
    load();
  }

  const code = (text) => h("code", {}, text);
  const element = h("div", { class: "tab-body" },
    card("Голосовые сниппеты",
      muted("Сниппет — заготовка текста, которую вы вставляете голосом, не диктуя целиком. " +
            "Сохраните шаблон с коротким именем, а потом в любом поле скажите ",
        h("strong", {}, "«вставь сниппет\u00a0‹имя›»"),
        " — вставится весь текст. Удобно для подписи, реквизитов, адреса, стандартного ответа."),
      muted("В шаблон можно подставить дату и время автоматически: напишите ", code("{date}"),
        " (сегодня, напр. 10.07.2026) или ", code("{time}"),
        " (сейчас, напр. 14:30). Например, шаблон «Счёт от ", code("{date}"),
        "» вставится как «Счёт от 10.07.2026»."),
      h("div", { class: "form-row" }, nameField, bodyField,
        h("button", { type: "button", class: "btn--primary", onclick: submit }, "Сохранить")),
      list));

  function render() {
    list.replaceChildren(...snippets.map((s) =>
      h("li", {},
        h("p", {}, h("strong", {}, s.name),
          h("span", { class: "muted" }, " " + firstChars(s.body, SNIPPET_PREVIEW_CHARS))),
        h("button", { type: "button", class: "btn--ghost", onclick: () => remove(s) },
          "Удалить"))));
  }

  render();
  load();
  return { element, dispose: life.end };
}
