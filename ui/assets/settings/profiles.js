// The profiles tab: the user's own per-application profiles are added,
// changed and deleted; the built-in ones are only listed.
import * as api from "../api.js";
import { h } from "../dom.js";
import { viewLife } from "../view.js";
import { card, messageLine, muted, setFieldValue, switchRow } from "./controls.js";

export const NEW_PROFILE = Object.freeze({
  id: "", name: "", app_match: "", auto_punctuation: true, trailing_period: false,
  manual_punctuation: false, rewrite_style: "casual", rewrite_enabled: null, is_builtin: false,
});

export const REWRITE_STYLE_LABELS = { casual: "Разговорный", business: "Деловой",
                                      verbatim: "Дословно" };

const REWRITE_CHOICES = [
  { value: "inherit", label: "По умолчанию", enabled: null },
  { value: "on", label: "Включён", enabled: true },
  { value: "off", label: "Выключен", enabled: false },
];

export function createProfilesTab() {
  const state = { profiles: [], editor: { ...NEW_PROFILE } };
  const life = viewLife(render);
  const error = messageLine("error-text");

  const heading = h("h2", {});
  const nameField = h("input", { type: "text", placeholder: "Название",
    "aria-label": "Название профиля",
    oninput: () => { state.editor.name = nameField.value; } });
  const matchField = h("input", { type: "text",
    placeholder: "Идентификатор приложения (напр. telegram)",
    "aria-label": "Идентификатор приложения",
    oninput: () => { state.editor.app_match = matchField.value; } });
  const styleSelect = h("select", {
    onchange: () => { state.editor.rewrite_style = styleSelect.value; } },
    Object.entries(REWRITE_STYLE_LABELS).map(([value, label]) => h("option", { value }, label)));
  const rewriteSelect = h("select", {
    onchange: () => {
      state.editor.rewrite_enabled =
        REWRITE_CHOICES.find((c) => c.value === rewriteSelect.value).enabled;
    } },
    REWRITE_CHOICES.map((c) => h("option", { value: c.value }, c.label)));
  const flag = (label, key) => switchRow({ label,
    onToggle: (on) => { state.editor[key] = on; } });
  const flags = [
    ["auto_punctuation", flag("Авто-пунктуация", "auto_punctuation")],
    ["trailing_period", flag("Точка в конце", "trailing_period")],
    ["manual_punctuation", flag("Ручная пунктуация", "manual_punctuation")],
  ];
  const submitButton = h("button", { type: "button", class: "btn--primary", onclick: submit });
  const cancelButton = h("button", { type: "button", class: "btn--ghost", onclick: () => {
    state.editor = { ...NEW_PROFILE };
    error.set("");
    render();
  } }, "Отмена");
  const ownList = h("ul", { class: "dict-list" });
  const ownCard = card("Мои профили", ownList);
  const builtinList = h("ul", { class: "dict-list" });

  const load = () => life.load(api.listProfiles, (profiles) => {
    if (!Array.isArray(profiles)) return false;
    state.profiles = profiles;
  });

  async function submit() {
    const p = state.editor;
    if (p.name.trim() === "" || p.app_match.trim() === "") {
      error.set("Заполните название и идентификатор приложения.");
      return;
    }
    const r = await api.outcome(() => api.upsertProfile({ ...p }));
    if (!r.ok) {
      error.set(r.error);
      return;
    }
    state.editor = { ...NEW_PROFILE };
    error.set("");
    render();
    load();
  }

  async function remove(profile) {
    const r = await api.outcome(() => api.deleteProfile(profile.id));
    if (!r.ok) {
      error.set(r.error);
      return;
    }
    if (state.editor.id === profile.id) {
      state.editor = { ...NEW_PROFILE };
      error.set("");
    }
    render();
    load();
  }

  function summary(profile) {
    return [h("strong", {}, profile.name),
      h("span", { class: "muted" }, " " + profile.app_match + " · " +
        (REWRITE_STYLE_LABELS[profile.rewrite_style] ?? profile.rewrite_style))];
  }

  function ownRow(profile) {
    return h("li", { class: profile.id === state.editor.id ? "dict-row--editing" : null },
      h("span", { class: "dict-pair" }, summary(profile)),
      h("span", { class: "dict-actions" },
        h("button", { type: "button", class: "btn--ghost", onclick: () => {
          state.editor = { ...profile };
          render();
        } }, "Изменить"),
        h("button", { type: "button", class: "btn--ghost", onclick: () => remove(profile) },
          "Удалить")));
  }

  function builtinRow(profile) {
    return h("li", {},
      h("span", { class: "dict-pair" }, summary(profile),
        h("span", { class: "badge badge--muted" }, "встроенный")));
  }

  const element = h("div", { class: "tab-body" },
    h("section", { class: "card" },
      heading,
      muted("Профиль сопоставляется по имени исполняемого файла программы, чьё окно активно " +
            "(достаточно части имени, напр. telegram для telegram-desktop)."),
      h("div", { class: "form-row" }, nameField, matchField),
      h("label", { class: "field-row" }, h("span", {}, "Стиль реврайта"), styleSelect),
      h("label", { class: "field-row" }, h("span", {}, "Реврайт"), rewriteSelect),
      flags.map(([, row]) => row.element),
      error.element,
      h("div", { class: "toolbar" }, submitButton, cancelButton)),
    ownCard,
    card("Встроенные", builtinList));

  function render() {
    const p = state.editor;
    const editing = p.id !== "";
    heading.textContent = editing ? "Изменить профиль" : "Новый профиль";
    setFieldValue(nameField, p.name);
    setFieldValue(matchField, p.app_match);
    styleSelect.value = p.rewrite_style;
    rewriteSelect.value = REWRITE_CHOICES.find((c) => c.enabled === p.rewrite_enabled)?.value
      ?? "inherit";
    for (const [key, row] of flags) row.update({ checked: p[key] });
    submitButton.textContent = editing ? "Сохранить" : "Добавить";
    cancelButton.hidden = !editing;
    const own = state.profiles.filter((x) => !x.is_builtin);
    const builtin = state.profiles.filter((x) => x.is_builtin);
    ownCard.hidden = own.length === 0;
    ownList.replaceChildren(...own.map(ownRow));
    builtinList.replaceChildren(...builtin.map(builtinRow));
  }

  render();
  load();
  return { element, dispose: life.end };
}
