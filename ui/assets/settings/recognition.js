// The recognition tab: the local model with its readiness, speed warning
// and download; routing switches; streaming and the personal endpoint; the
// topic vocabulary.
import * as api from "../api.js";
import { h } from "../dom.js";
import { truncateToBytes, utf8Length } from "../lib/text.js";
import { viewLife } from "../view.js";
import { describeCloudAddressError } from "../lib/cloud-address.js";
import { card, messageLine, muted, reveal, savePatch, setFieldValue, switchRow } from "./controls.js";
import { confirmInPage } from "./confirm.js";
import { formatSpeed } from "./format.js";

export const MODEL_OPTIONS = [
  { size: "tiny", label: "Tiny", note: "самая быстрая, для слабых ПК (~31 МБ)" },
  { size: "base", label: "Base", note: "быстрая, средняя точность (~55 МБ)" },
  { size: "small", label: "Small", note: "баланс; на слабом ПК уже заметно медленнее (~190 МБ)" },
  { size: "medium", label: "Medium",
    note: "самая точная, но ОЧЕНЬ тяжёлая: без видеокарты на слабом ПК одна диктовка считается " +
          "минутами (~540 МБ)" },
];

export const STT_PROMPT_MAX_BYTES = 780;

export function createRecognitionTab(page) {
  const state = {
    ready: {},            // size -> true/false; absent while pending
    downloading: false,
    percent: 0,
    downloadError: "",
    downloadRunning: false,
    cloud: null,
  };
  const life = viewLife(render);

  const config = () => page.config;
  const estimate = (size) =>
    api.estimateModelSpeed(config().perf_rtf || {}, size, page.perfThreads);

  // A failure is dropped: the control goes back to what the settings hold.
  async function save(patch) {
    await savePatch(page, patch);
    render();
  }

  // ---- card 1: the model ----
  const modelsNote = muted();
  const options = MODEL_OPTIONS.map((opt) => {
    const radio = h("input", { type: "radio", name: "model", value: opt.size,
                               onchange: () => chooseModel(opt.size) });
    const readiness = h("span", { class: "badge badge--muted" }, "…");
    const warning = h("span", { class: "badge badge--warn", hidden: true });
    const row = h("label", { class: "option", "data-size": opt.size }, radio,
      h("div", { class: "option__body" },
        h("div", { class: "option__title" }, h("span", {}, opt.label), readiness, warning),
        h("span", { class: "muted" }, opt.note)));
    return { ...opt, row, radio, readiness, warning };
  });
  const downloadButton = h("button", { type: "button", class: "btn--primary",
                                       onclick: startDownload });
  const progressFill = h("div", { class: "progress-fill" });
  const progressBar = h("div", { class: "progress-bar" }, progressFill);
  const downloadRow = h("div", { class: "download-row" }, downloadButton, progressBar);
  const downloadError = messageLine("error-text");

  async function chooseModel(size) {
    const current = config().stt.model;
    if (size === current || state.downloadRunning) {
      render();
      return;
    }
    const est = estimate(size);
    if (est.slow) {
      const ok = await confirmInPage("На этом компьютере модель «" + size + "» медленная: " +
        formatSpeed(est.secPer10s) + ".\n\nВсё равно выбрать? Это будет медленно — для скорости " +
        "возьмите Tiny или облако.", element);
      if (!ok || !life.alive) {
        render();
        return;
      }
    }
    await save({ stt_model: size });
  }

  async function startDownload() {
    if (state.downloadRunning) return;
    state.downloadRunning = true;
    state.downloadError = "";
    state.percent = 0;
    state.downloading = true;
    render();
    const r = await api.outcome(api.startModelDownload);
    if (r.ok) return;
    state.downloading = false;
    state.downloadRunning = false;
    state.downloadError = r.error;
    render();
  }

  // The four sizes are asked at once and taken together.
  const refreshReadiness = () => life.load(
    () => Promise.all(MODEL_OPTIONS.map((o) => api.modelStatusFor(o.size))),
    (replies) => { for (const r of replies) state.ready[r.size] = Boolean(r.ready); });

  // ---- card 2: routing ----
  const strictSwitch = switchRow({ label: "Строго офлайн",
    note: " — облако полностью отключено, всё считается локально", onToggle: toggleStrict });
  const qualitySwitch = switchRow({ label: "Режим качества",
    note: " — предпочитать облако, когда доступно",
    onToggle: (on) => save({ quality_mode: on }) });

  async function toggleStrict(on) {
    if (!on) return save({ strict_offline: false });
    const size = config().stt.model;
    const est = estimate(size);
    let patch = { strict_offline: true };
    if (est.slow && size !== "tiny") {
      const ok = await confirmInPage("В офлайне текущая модель «" + size + "» медленная (" +
        formatSpeed(est.secPer10s) + ").\n\nПереключиться на быструю Tiny вместе с офлайном?\n" +
        "ОК — включить офлайн и Tiny. Отмена — включить офлайн, оставить модель.", element);
      if (!life.alive) return;
      if (ok) patch = { strict_offline: true, stt_model: "tiny" };
    }
    return save(patch);
  }

  // ---- card 3: cloud ----
  const streamingSwitch = switchRow({ label: "Потоковое распознавание",
    note: " — распознавать фразы в облаке прямо во время диктовки, чтобы текст появлялся почти " +
          "сразу после отпускания клавиши. При отключении — обычный режим.",
    onToggle: (on) => save({ streaming_enabled: on }) });
  const qualityNote = muted("⚠️ Включите «Режим качества» выше, чтобы диктовка шла через облако.");
  // The clients add "/v1/..." to the address themselves; an address typed
  // with "/v1" at its end is stored without it, so both spellings work.
  const urlField = h("input", { type: "text", placeholder: "https://api.example.com",
                                "aria-label": "Адрес сервиса", "aria-describedby": "cloud-url-note",
                                autocomplete: "off", spellcheck: "false" });
  // An address the native side refused, under the field: the Russian line,
  // then the native text.
  const urlError = h("div", { class: "field-error", id: "cloud-url-error", hidden: true });
  const urlNote = h("p", { class: "field-note", id: "cloud-url-note" },
    "Адрес сервиса без «/v1» в конце: пути «/v1/…» программа добавит сама. " +
    "Адрес с «/v1» тоже подойдёт — он сохранится без него.");
  const modelField = h("input", { type: "text", placeholder: "имя модели",
                                  "aria-label": "Имя модели", autocomplete: "off",
                                  spellcheck: "false" });
  const keyField = h("input", { type: "password", autocomplete: "new-password",
                                "aria-label": "API-ключ" });
  const clearKeyButton = h("button", { type: "button", class: "btn--ghost", onclick: clearKey },
    "Удалить ключ");
  const endpointMessage = messageLine("muted");
  const keyStatus = h("span", {});

  function showAddressError(refusal) {
    urlError.replaceChildren(...(refusal ? [
      h("p", { class: "error-text", role: "alert" }, refusal.title),
      h("p", { class: "error-detail" }, refusal.detail),
    ] : []));
    urlError.hidden = !refusal;
    if (refusal) urlField.setAttribute("aria-invalid", "true");
    else urlField.removeAttribute("aria-invalid");
    urlField.setAttribute("aria-describedby",
      refusal ? "cloud-url-error cloud-url-note" : "cloud-url-note");
    if (refusal) reveal(urlError);
  }

  async function saveEndpoint() {
    endpointMessage.set("");
    showAddressError(null);
    const key = keyField.value.trim();
    const r = await api.outcome(() => api.setCloudCredentials(urlField.value, modelField.value,
                                                               key === "" ? null : key));
    if (!life.alive) return;
    if (r.ok) {
      state.cloud = r.value;
      keyField.value = "";
      // The address as stored (without a trailing "/v1").
      setFieldValue(urlField, r.value?.url ?? "");
      endpointMessage.set("Сохранено.");
    } else {
      // A refused address is told beside its field; other failures (the
      // key store, the settings file) in the message line, as they came.
      const refusal = describeCloudAddressError(r.error);
      if (refusal) showAddressError(refusal);
      else endpointMessage.set(r.error);
    }
    render();
  }

  function clearKey() {
    return life.load(api.clearCloudToken, (status) => {
      if (!status) return false;
      state.cloud = status;
    });
  }

  // The stored address and model are shown whether a key is stored or not,
  // so saving a new key never sends an empty address over them.
  const loadCloud = () => life.load(api.getCloudStatus, (status) => {
    if (!status) return false;
    state.cloud = status;
    setFieldValue(urlField, status.url ?? "");
    setFieldValue(modelField, status.model ?? "");
  });

  // ---- card 4: topic vocabulary ----
  const promptField = h("textarea", { rows: 3, "aria-label": "Словарь темы",
    placeholder: "багаж, ручная кладь, трансфер, фаст-трек, форс-мажор, Ривьера Парк, " +
                 "СкайТревел, Камрань",
    oninput: () => {
      const cut = truncateToBytes(promptField.value, STT_PROMPT_MAX_BYTES);
      if (cut !== promptField.value) {
        const caret = Math.min(promptField.selectionStart, cut.length);
        promptField.value = cut;
        promptField.setSelectionRange(caret, caret);
      }
      renderCounter();
    } });
  promptField.value = truncateToBytes(config().stt_prompt ?? "", STT_PROMPT_MAX_BYTES);
  const counter = h("div", { class: "muted byte-counter" });
  const promptMessage = messageLine("muted");

  function renderCounter() {
    counter.textContent = utf8Length(promptField.value) + " / " + STT_PROMPT_MAX_BYTES + " байт";
  }

  async function savePrompt() {
    promptMessage.set("");
    const failure = await savePatch(page, { stt_prompt: promptField.value });
    promptMessage.set(failure || "Сохранено.");
  }

  const element = h("div", { class: "tab-body" },
    card("Модель распознавания",
      modelsNote,
      muted("⚠️ На слабом ПК без видеокарты офлайн-модели медленные, а Medium может «зависнуть» " +
            "на минуты. Для скорости в офлайне выберите Tiny, а для максимального качества — " +
            "включите облако ниже."),
      h("div", { class: "option-list", role: "radiogroup" }, options.map((o) => o.row)),
      downloadRow,
      downloadError.element),
    card("Маршрутизация", strictSwitch.element, qualitySwitch.element),
    card("Облако",
      muted("Быстрее и точнее локальных моделей, особенно на слабом ПК."),
      streamingSwitch.element,
      qualityNote,
      h("details", { class: "advanced" },
        h("summary", {}, "Дополнительно — свой ключ"),
        h("p", { class: "muted advanced__intro" },
          "Для энтузиастов: отправлять аудио на свой облачный endpoint по личному ключу. ",
          h("strong", {}, "Свой ключ"),
          " хранится в защищённом хранилище ОС."),
        h("div", { class: "form-row" }, urlField, urlError, urlNote, modelField, keyField),
        h("div", { class: "toolbar" },
          h("button", { type: "button", class: "btn--primary", onclick: saveEndpoint },
            "Сохранить"),
          clearKeyButton),
        endpointMessage.element,
        h("ul", { class: "meta-list" },
          h("li", {}, h("span", { class: "label" }, "Статус ключа"), keyStatus)))),
    card("Словарь темы",
      muted("Слова вашей сферы через запятую — распознавание будет слышать их точнее: термины, " +
            "названия компаний, отелей, брендов. База добавляется автоматически, вписывать её " +
            "не нужно."),
      promptField,
      counter,
      muted("Короткий целевой словарь (30–60 слов) работает точнее длинного — не старайтесь " +
            "вписать всё."),
      h("div", { class: "toolbar" },
        h("button", { type: "button", class: "btn--primary", onclick: savePrompt }, "Сохранить")),
      promptMessage.element));

  function render() {
    if (!life.alive) return;
    const cfg = config();
    const size = cfg.stt.model;
    modelsNote.textContent = page.modelsDir
      ? "Локальный Whisper. Модель хранится в " + page.modelsDir + "."
      : "Локальный Whisper. Модель хранится в папке models каталога данных Орлиска.";
    for (const o of options) {
      const chosen = o.size === size;
      o.radio.checked = chosen;
      o.row.className = chosen ? "option option--active" : "option";
      const ready = state.ready[o.size];
      o.readiness.textContent = ready === undefined ? "…" : ready ? "скачана" : "не скачана";
      o.readiness.className = ready ? "badge badge--ok" : "badge badge--muted";
      const est = estimate(o.size);
      o.warning.hidden = !est.slow;
      o.warning.textContent = "⚠ " + formatSpeed(est.secPer10s);
      o.warning.title = est.measured ? "Замерено на этом компьютере"
                                     : "Оценка по железу — уточнится после первой диктовки";
    }
    downloadRow.hidden = state.ready[size] === true;
    downloadButton.disabled = state.downloading;
    downloadButton.textContent = state.downloading ? "Скачивание… " + state.percent + "%"
                                                   : "Скачать выбранную модель";
    progressBar.hidden = !state.downloading;
    progressFill.style.width = Math.max(0, Math.min(100, state.percent)) + "%";
    downloadError.set(state.downloadError);

    const strict = Boolean(cfg.stt.strict_offline);
    strictSwitch.update({ checked: strict });
    qualitySwitch.update({ checked: cfg.stt.quality_mode, disabled: strict });
    streamingSwitch.update({ checked: cfg.streaming_enabled });
    qualityNote.hidden = Boolean(cfg.stt.quality_mode);

    const keySet = Boolean(state.cloud && state.cloud.token_set);
    keyField.placeholder = keySet ? "Ключ сохранён — введите новый, чтобы заменить" : "API-ключ";
    clearKeyButton.hidden = !keySet;
    keyStatus.textContent = keySet ? "сохранён ✓" : "не задан";
    renderCounter();
  }

  const stops = [
    api.subscribe("model-download-progress", (e) => {
      const p = e.payload && e.payload.percent;
      state.percent = typeof p === "number" ? p : 0;
      render();
    }),
    api.subscribe("model-download-complete", (e) => {
      const result = e.payload || {};
      state.downloading = false;
      state.downloadRunning = false;
      if (!result.ok) state.downloadError = result.error || "Не удалось скачать модель";
      render();
      refreshReadiness();
    }),
  ];

  render();
  loadCloud();
  refreshReadiness();

  return {
    element,
    update: render,
    dispose() {
      life.end();
      for (const stop of stops) stop();
    },
  };
}
