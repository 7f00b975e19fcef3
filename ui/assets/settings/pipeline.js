// The pipeline tab: text clean-up switches and the LLM rewrite with its
// minimum word count.
//
// The number field checks every edit at once but saves only a value the
// user has finished: on Enter, when the field is left or stepped (its change
// event), after a second without typing, or when the tab goes away. So
// typing 7.5 never saves the 7 on the way, and 12 is saved once.
import { h } from "../dom.js";
import { card, messageLine, muted, savePatch, switchRow } from "./controls.js";
import { rangeText, readWordCount } from "./format.js";

export const MIN_REWRITE_WORDS = 5;
export const MAX_REWRITE_WORDS = 100;
// How long typing must rest before the number counts as finished.
export const TYPING_REST_MS = 1000;

// Each switch: its text, its note, where the value is read, its patch key.
const CLEANUP_SWITCHES = [
  { label: "Убирать слова-паразиты", note: " — «эээ», «ну», «типа», um, like…",
    read: (c) => c.postprocess.remove_fillers, key: "remove_fillers" },
  { label: "Заглавная в начале предложений", note: null,
    read: (c) => c.postprocess.auto_capitalize, key: "auto_capitalize" },
  { label: "Восстанавливать «ё»", note: " — «еще» → «ещё»",
    read: (c) => c.postprocess.restore_yo, key: "restore_yo" },
  { label: "Ручная пунктуация",
    note: " — знаки только по голосовым командам («запятая», «точка»)",
    read: (c) => c.manual_punctuation, key: "manual_punctuation" },
];

export function createPipelineTab(page) {
  // A failure is dropped: the switches go back to what the settings hold.
  async function save(patch) {
    await savePatch(page, patch);
    render();
  }

  const switches = CLEANUP_SWITCHES.map((spec) => ({
    spec,
    row: switchRow({ label: spec.label, note: spec.note,
                     onToggle: (on) => save({ [spec.key]: on }) }),
  }));
  const rewriteSwitch = switchRow({ label: "Умный реврайт",
    note: " — чистит развёрнутые фразы: убирает оговорки и повторы (короткие реплики не меняются)",
    onToggle: (on) => save({ rewrite_enabled: on }) });
  const validation = messageLine("error-text");
  const minWords = h("input", { type: "number", min: MIN_REWRITE_WORDS, max: MAX_REWRITE_WORDS,
                                step: 1, oninput: checkMinWords, onchange: commitMinWords,
                                onkeydown: (e) => { if (e.key === "Enter") commitMinWords(); } });
  minWords.value = String(page.config.rewrite_min_words);
  let resting = null;  // the timer that commits after typing rests

  // The field's number, or null with the range text shown.
  function readMinWords() {
    const n = readWordCount(minWords.value, MIN_REWRITE_WORDS, MAX_REWRITE_WORDS);
    validation.set(n === null ? rangeText(MIN_REWRITE_WORDS, MAX_REWRITE_WORDS) : "");
    return n;
  }

  function checkMinWords() {
    clearTimeout(resting);
    resting = readMinWords() === null ? null : setTimeout(commitMinWords, TYPING_REST_MS);
  }

  function commitMinWords() {
    clearTimeout(resting);
    resting = null;
    const n = readMinWords();
    if (n !== null && n !== page.config.rewrite_min_words) save({ rewrite_min_words: n });
  }

  const element = h("div", { class: "tab-body" },
    card("Обработка текста", switches.map((s) => s.row.element)),
    card("LLM-реврайт",
      rewriteSwitch.element,
      h("label", { class: "field-row" }, h("span", {}, "Минимум слов для реврайта"), minWords),
      validation.element,
      muted("Короткие фразы вставляются без задержки, минуя реврайт.")));

  function render() {
    const cfg = page.config;
    for (const s of switches) s.row.update({ checked: s.spec.read(cfg) });
    rewriteSwitch.update({ checked: cfg.rewrite_enabled });
    minWords.disabled = !cfg.rewrite_enabled;
  }

  render();
  return {
    element,
    update: render,
    // A finished value still waiting for the rest is saved on the way out.
    dispose() {
      if (resting !== null) commitMinWords();
    },
  };
}
