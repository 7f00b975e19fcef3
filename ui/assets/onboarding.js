// The first-start wizard of the onboarding window: welcome, how to dictate,
// the recognition mode (with the tiny model's download), a microphone test,
// the features and the end, which marks onboarding complete and closes the
// window.
//
// One state object; each step is built once when it is entered and then
// updated in place, so that the meter's bars animate and focus stays put
// while test and download events stream in.
//
// Every step can be finished: a download that fails offers "Повторить",
// "Назад" to the choice of mode and, with the cloud chosen, going on without
// the offline model (the microphone test then checks the microphone alone).
import {
  closeWindow, completeOnboarding, formatBinding, getModelStatus, getSettings, outcome,
  saveSettings, startModelDownload, startOnboardingTest, subscribe,
} from "./api.js";
import { h } from "./dom.js";
import { viewLife } from "./view.js";
import { describeDownloadError } from "./lib/download-error.js";
import {
  DEFAULT_HOTKEY_LABEL, DEFAULT_MODEL_FILE, ONBOARDING_STEPS, TINY_MODEL_SIZE,
  downloadLabel, downloadPercent, fromWords, hotkeyParts, spectrumBars, stepIndex,
} from "./lib/onboarding.js";

const READY_TO_RECORD = "Готов к записи";
const CLOUD_ADDRESS_NEEDED =
  "Для облака нужен адрес сервиса распознавания, а он ещё не указан. " +
  "Укажите его в «Настройки → Распознавание → Облако → Дополнительно — свой ключ».";
// What dictates meanwhile: the offline model, or nothing until one is there.
const UNTIL_THEN_OFFLINE = "Пока адреса нет, речь распознаётся офлайн.";
const UNTIL_THEN_NOTHING =
  "Офлайн-модель не скачана: её можно скачать там же, в «Модель распознавания».";

// Draws the wizard into container; returns the function that takes it down.
export function mountOnboardingPage(container) {
  const state = {
    step: "welcome",
    hotkeyLabel: DEFAULT_HOTKEY_LABEL,
    modelStatus: null,
    progress: null,
    downloadError: null,
    mode: "cloud",
    saving: false,
    modeError: null,
    testPhase: null,
    testLevel: 0,
    testStatus: READY_TO_RECORD,
    testError: null,
    testResult: null,
    // What the settings say, once known: the stored cloud address and the
    // rewrite switch with its word minimum.
    config: null,
  };
  const life = viewLife(render);

  const set = (patch) => {
    Object.assign(state, patch);
    if (life.alive) render();
  };
  const cloudChosen = () => state.mode === "cloud" || state.mode === "both";
  const testRecording = () => state.testPhase === "recording";
  const testProcessing = () => state.testPhase === "loading_model" || state.testPhase === "transcribing";
  const cloudAddressMissing = () =>
    cloudChosen() && state.config !== null && !state.config.api_base_url;
  const noteConfig = (reply) => {
    if (reply && typeof reply.config === "object" && reply.config !== null) state.config = reply.config;
  };

  // ---- actions ----

  // The calls one after the other; the first failure ends the sequence and
  // is shown under the choices.
  async function saveModeAndContinue() {
    set({ modeError: null, saving: true });
    const done = (patch) => set({ ...patch, saving: false });
    const patch = cloudChosen()
      ? { quality_mode: true, strict_offline: false }
      : { strict_offline: true, quality_mode: false };
    for (const call of [() => saveSettings(patch), () => saveSettings({ stt_model: "tiny" })]) {
      const saved = await outcome(call);
      if (!saved.ok) return done({ modeError: saved.error });
      noteConfig(saved.value);
    }
    const status = await outcome(getModelStatus);
    if (!status.ok) return done({ modeError: status.error });
    state.modelStatus = status.value;
    if (status.value?.ready === true) return done({ step: "test" });
    set({ downloadError: null, progress: null, step: "download" });
    const started = await outcome(startModelDownload);
    if (started.ok) return done({});
    // A download that could not even start leaves nothing to wait for on
    // the download step: back to the choice, with the reason.
    return done({ modeError: started.error, step: state.step === "download" ? "mode" : state.step });
  }

  async function retryDownload() {
    set({ downloadError: null, progress: null });
    const started = await outcome(startModelDownload);
    if (!started.ok) downloadFailed(started.error);
  }

  // The failure card of the download step; its main button takes the focus
  // where the progress bar was.
  function downloadFailed(text) {
    set({ downloadError: text });
    if (state.step === "download") showMainButton();
  }

  async function startMicTest() {
    set({ testError: null, testResult: null, testPhase: "recording", testStatus: "Запись · 3 с" });
    const started = await outcome(startOnboardingTest);
    if (!started.ok) testEnded({ testError: started.error });
  }

  // A test that ended leaves the meter at rest and says so: no "Запись · 1 с"
  // under an error.
  const testEnded = (patch) =>
    set({ testPhase: null, testLevel: 0, testStatus: READY_TO_RECORD, ...patch });

  // A failed completion leaves the window open on the last step.
  async function finishOnboarding() {
    if ((await outcome(completeOnboarding)).ok) await outcome(closeWindow);
  }

  // ---- events ----

  const handlers = {
    "model-download-progress": (p) => set({ progress: p ?? null }),
    "model-download-complete": (r) => {
      if (r?.ok === true) {
        // The model is ready: the test starts idle, whatever the download's
        // preparation last said.
        testEnded({ downloadError: null, step: "test" });
        life.load(getModelStatus, (s) => { state.modelStatus = s; });
      } else {
        downloadFailed(typeof r?.error === "string" ? r.error : "");
      }
    },
    "onboarding-test-progress": (p) => {
      const patch = { testPhase: p?.phase ?? null, testLevel: Number(p?.level) || 0 };
      if (p?.phase === "recording") patch.testStatus = `Запись · ${p.remaining_secs ?? 0} с`;
      else if (typeof p?.hint === "string" && p.hint !== "") patch.testStatus = p.hint;
      set(patch);
    },
    "onboarding-test-complete": (r) => testEnded({ testResult: r ?? null, step: "features" }),
    "onboarding-test-error": (text) => testEnded({ testError: String(text ?? "") }),
  };

  // ---- building blocks ----

  const button = (kind, text, onClick) =>
    h("button", { type: "button", class: `btn btn--${kind}`, onclick: onClick }, text);

  const hotkeyKeys = (label) =>
    h("span", { class: "hotkey-keys" },
      hotkeyParts(label).map((part, i) =>
        h("span", {}, i > 0 ? h("span", { class: "hotkey-plus" }, "+") : null, h("kbd", {}, part))));

  // Content of node that follows the state: rebuilt only when key() changes.
  function slot(node, key, build) {
    let last;
    return {
      node,
      update() {
        const k = JSON.stringify(key());
        if (k === last) return;
        last = k;
        node.replaceChildren(...[build()].flat().filter(Boolean));
      },
    };
  }

  function micSpectrum() {
    const bars = spectrumBars(0, false).map((b) =>
      h("span", { class: "spectrum__bar", style: { backgroundColor: b.color, animationDelay: `${b.delay}s` } }));
    const node = h("div", { class: "spectrum", "aria-hidden": "true" }, bars);
    return {
      node,
      update(level, active) {
        node.classList.toggle("spectrum--active", active);
        spectrumBars(level, active).forEach((b, i) => { bars[i].style.height = `${b.height}%`; });
      },
    };
  }

  // ---- the steps: each returns { node, update } ----

  const steps = {
    welcome: () => ({
      node: [
        h("h2", {}, "Добро пожаловать"),
        h("p", { class: "lead" },
          "«Орлиск» превращает вашу речь в текст в любом приложении. Настройка займёт пару минут — покажем, как диктовать, и поможем выбрать режим."),
        h("ul", { class: "feature-list" },
          h("li", {}, "Диктовка в любое поле по горячей клавише"),
          h("li", {}, "Облако для скорости и точности — или полностью офлайн, приватно"),
          h("li", {}, "Русский язык, словарь терминов, голосовые команды")),
        button("primary", "Начать", () => set({ step: "how" })),
      ],
    }),

    how: () => {
      const hero = slot(h("div", { class: "how-hero" }), () => state.hotkeyLabel, () => [
        hotkeyKeys(state.hotkeyLabel),
        h("span", { class: "how-hero__caption" }, "ваша горячая клавиша"),
      ]);
      const first = slot(h("li"), () => state.hotkeyLabel, () => [
        h("b", {}, "Зажмите"), " ", hotkeyKeys(state.hotkeyLabel), " ", "в любом приложении.",
      ]);
      return {
        node: [
          h("h2", {}, "Как диктовать"),
          h("p", { class: "lead" }, "Всего одно движение — зажать клавишу и говорить."),
          hero.node,
          h("ol", { class: "how-steps" },
            first.node,
            h("li", {}, h("b", {}, "Говорите"), ", пока держите клавишу — внизу экрана появится индикатор записи."),
            h("li", {}, h("b", {}, "Отпустите"), " ", "— текст сам вставится в активное поле.")),
          h("p", { class: "hint" }, "Сочетание можно поменять позже в «Настройки → Управление»."),
          h("div", { class: "actions" },
            button("primary", "Понятно, дальше", () => set({ step: "mode" })),
            button("ghost", "Назад", () => set({ step: "welcome" }))),
        ],
        update() { hero.update(); first.update(); },
      };
    },

    mode: () => {
      const choices = [
        { mode: "cloud", title: "☁️ Облако — быстро и точно" },
        { mode: "offline", title: "🔒 Офлайн — приватно",
          text: `Аудио не покидает компьютер. Скачается быстрая модель (${TINY_MODEL_SIZE}); точнее и тяжелее — можно выбрать позже в настройках.` },
        { mode: "both", title: "⚡ Оба — рекомендуем",
          text: "Облако для скорости, офлайн-модель как приватный запасной режим." },
      ].map((c) => {
        const radio = h("input", { type: "radio", name: "mode", value: c.mode,
          onchange: () => set({ mode: c.mode }) });
        const node = h("label", { class: "option" }, radio,
          h("span", { class: "option__body" },
            h("span", { class: "option__title" }, c.title),
            c.text ? h("span", { class: "muted" }, c.text) : null));
        return { mode: c.mode, node, radio };
      });
      const note = slot(h("div"), () => cloudAddressMissing(), () =>
        cloudAddressMissing() ? cloudNote(false) : null);
      const error = slot(h("div"), () => state.modeError, () =>
        state.modeError !== null ? h("p", { class: "error-text" }, state.modeError) : null);
      const next = button("primary", "Далее", saveModeAndContinue);
      return {
        node: [
          h("h2", {}, "Режим распознавания"),
          h("p", { class: "lead" }, "Можно поменять в любой момент в настройках."),
          h("div", { class: "option-list" }, choices.map((c) => c.node)),
          note.node,
          error.node,
          h("div", { class: "actions" }, next, button("ghost", "Назад", () => set({ step: "how" }))),
        ],
        update() {
          for (const c of choices) {
            c.radio.checked = c.mode === state.mode;
            c.node.classList.toggle("option--active", c.mode === state.mode);
          }
          note.update();
          error.update();
          next.disabled = state.saving;
          next.textContent = state.saving ? "Сохраняю…" : "Далее";
        },
      };
    },

    download: () => {
      const file = h("code", {});
      const body = slot(h("div"), () => [state.downloadError, cloudChosen()], () => {
        if (state.downloadError !== null) {
          // Russian first, the native text below it in small print.
          const d = describeDownloadError(state.downloadError);
          return [
            h("p", { class: "error-text", role: "alert" }, d.title),
            d.detail ? h("p", { class: "error-detail" }, d.detail) : null,
            d.hint ? h("p", { class: "hint" }, d.hint) : null,
            h("div", { class: "actions" },
              button("primary", "Повторить", retryDownload),
              cloudChosen()
                ? button("ghost", "Продолжить без офлайн-модели", () => set({ step: "test" }))
                : null,
              button("ghost", "Назад", () => set({ step: "mode" }))),
          ];
        }
        return [
          h("div", { class: "progress-bar" }, h("div", { class: "progress-fill" })),
          h("p", { class: "progress-label" }),
        ];
      });
      return {
        node: [
          h("h2", {}, "Загрузка модели"),
          h("p", { class: "muted" }, "Файл:", " ", file),
          body.node,
        ],
        update() {
          file.textContent = state.modelStatus?.filename || DEFAULT_MODEL_FILE;
          body.update();
          const fill = body.node.querySelector(".progress-fill");
          if (fill) fill.style.width = `${downloadPercent(state.progress)}%`;
          const label = body.node.querySelector(".progress-label");
          // After the check the model is loaded once: say so while it is.
          if (label) {
            label.textContent = state.testPhase === "loading_model" && state.testStatus !== ""
              ? state.testStatus : downloadLabel(state.progress);
          }
        },
      };
    },

    test: () => {
      const meter = micSpectrum();
      const status = h("p", { class: "mic-panel__status" });
      const error = slot(h("div"), () => state.testError, () =>
        state.testError !== null ? h("p", { class: "error-text" }, state.testError) : null);
      const record = button("primary", "Записать тест", startMicTest);
      const skip = button("ghost", "Пропустить", () => set({ step: "features" }));
      return {
        node: [
          h("h2", {}, "Тест микрофона"),
          h("p", { class: "lead" }, "Нажмите кнопку и произнесите короткую фразу. Запись длится 3 секунды."),
          h("div", { class: "mic-panel" }, meter.node, status),
          error.node,
          h("div", { class: "actions" }, record, skip),
        ],
        update() {
          const recording = testRecording();
          const processing = testProcessing();
          meter.update(state.testLevel, recording || processing);
          status.textContent = state.testStatus;
          error.update();
          record.disabled = recording || processing;
          record.textContent = processing ? "Обработка…" : recording ? "Запись…" : "Записать тест";
          skip.disabled = recording;
        },
      };
    },

    features: () => ({
      node: [
        h("h2", {}, "Что ещё умеет «Орлиск»"),
        h("p", { class: "lead" },
          "Всё работает голосом прямо во время диктовки. Ничего заучивать не нужно — вот главное, к чему можно вернуться позже."),
        h("ul", { class: "feature-list" },
          h("li", {}, h("b", {}, "Знаки препинания голосом."), " ",
            "Скажите «запятая», «точка», «вопросительный знак», «двоеточие», «тире», «абзац» или «с новой строки» — вставится знак, а не слово."),
          h("li", {}, h("b", {}, "Исправиться на ходу."), " ",
            "«зачеркни последнее предложение» — уберёт только что сказанное."),
          h("li", {}, h("b", {}, "Сниппеты — заготовки текста."), " ",
            "Скажите «вставь сниппет ‹имя›», и вставится сохранённый шаблон (подпись, реквизиты, адрес). Внутри работают",
            " ", h("code", {}, "{date}"), " и ", h("code", {}, "{time}"),
            ". Создать — в «Настройки → Сниппеты»."),
          h("li", {}, h("b", {}, "Словарь терминов."), " ",
            "Научите «Орлиск» писать имена, бренды и профессиональные слова правильно — «Настройки → Словарь»."),
          h("li", {}, h("b", {}, "Профили под приложения."), " ",
            "Разное поведение для разных программ (например, без автопунктуации в редакторе кода) — «Настройки → Профили».")),
        h("p", { class: "hint" }, "Полный список команд и тонкие настройки — в «Настройки → Обработка» и «Управление»."),
        h("div", { class: "actions" }, button("primary", "Дальше", () => set({ step: "done" }))),
      ],
    }),

    done: () => {
      const result = slot(h("div"), () => [state.testResult?.text, state.testResult?.mic_only], () => {
        const r = state.testResult;
        if (r && typeof r.text === "string" && r.text !== "") {
          return h("div", { class: "result-box" },
            h("span", { class: "result-box__label" }, r.mic_only === true ? "Микрофон" : "Распознано"),
            h("p", { class: "result-box__text" }, r.text));
        }
        return h("p", { class: "lead" }, "Всё настроено. Можно начинать диктовку.");
      });
      const hint = slot(h("p", { class: "hint" }), () => state.hotkeyLabel, () => [
        "Удерживайте", " ", hotkeyKeys(state.hotkeyLabel),
        ", говорите, отпустите — текст вставится в активное поле. Тонкая полоска внизу экрана — индикатор; наведите на неё, чтобы увидеть подсказку."]);
      const cloud = slot(h("div"),
        () => [cloudChosen(), cloudAddressMissing(), state.config?.rewrite_enabled,
               state.config?.rewrite_min_words, state.modelStatus?.ready],
        () => (cloudChosen() ? [cleanupBox(), cloudAddressMissing() ? cloudNote(true) : null] : null));
      return {
        node: [
          h("h2", {}, "Всё готово 🎉"),
          result.node,
          hint.node,
          cloud.node,
          button("primary", "Начать пользоваться", finishOnboarding),
        ],
        update() { result.update(); hint.update(); cloud.update(); },
      };
    },
  };

  // Where the missing cloud address goes, and what dictates until it is
  // there: offline, unless the wizard went on without the offline model
  // (known only after the model step).
  function cloudNote(afterModelStep) {
    const modelMissing = afterModelStep && state.modelStatus?.ready === false;
    return h("p", { class: "hint cloud-note" }, CLOUD_ADDRESS_NEEDED, " ",
      modelMissing ? UNTIL_THEN_NOTHING : UNTIL_THEN_OFFLINE);
  }

  // The smart clean-up example, labelled with what the settings really say.
  function cleanupBox() {
    const c = state.config;
    const known = c !== null && typeof c.rewrite_enabled === "boolean";
    const label = !known ? "Умная чистка" : c.rewrite_enabled ? "Умная чистка (включена)" : "Умная чистка (выключена)";
    let tail;
    if (!known) tail = "Настроить можно в «Обработка».";
    else if (!c.rewrite_enabled) tail = "Включить можно в «Обработка».";
    else if (Number.isInteger(c.rewrite_min_words)) {
      tail = `Работает на фразах ${fromWords(c.rewrite_min_words)}. Выключить можно в «Обработка».`;
    } else tail = "Выключить можно в «Обработка».";
    return h("div", { class: "result-box result-box--cleanup" },
      h("span", { class: "result-box__label" }, label),
      h("p", { class: "hint" }, "Вы говорите с оговорками — «Орлиск» приводит в порядок:"),
      h("p", { class: "muted" }, "«отправь ему в четверг, а нет, стой, в пятницу отправь, и договор ещё приложи»"),
      h("p", { class: "result-box__text" }, "→ «Отправь ему в пятницу и приложи договор»"),
      h("p", { class: "hint" }, tail));
  }

  // ---- the frame ----

  const stepper = ONBOARDING_STEPS.map((s, i) =>
    h("li", { class: "stepper__item" },
      h("span", { class: "stepper__dot" }, String(i + 1)),
      h("span", { class: "stepper__label" }, s.label)));
  const card = h("section", { class: "onboarding__card" });
  const view = h("main", { class: "onboarding" },
    h("div", { class: "onboarding__glow", "aria-hidden": "true" }),
    h("header", { class: "onboarding__header" },
      h("div", { class: "onboarding__brand" },
        h("div", { class: "onboarding__logo" },
          h("img", { class: "onboarding__logo-img", src: "/orlisk-logo.png", alt: "" })),
        h("div", {},
          h("p", { class: "onboarding__eyebrow" }, "Орлиск"),
          h("h1", {}, "Говорите. Мы напишем."))),
      h("ol", { class: "stepper" }, stepper)),
    card);

  let shownStep = null;
  let current = null;
  function render() {
    const index = stepIndex(state.step);
    stepper.forEach((li, i) => {
      li.classList.toggle("stepper__item--done", i <= index);
      li.classList.toggle("stepper__item--current", i === index);
    });
    let entered = false;
    if (state.step !== shownStep) {
      entered = shownStep !== null;
      shownStep = state.step;
      current = steps[state.step]();
      card.replaceChildren(...[current.node].flat());
    }
    current.update?.();
    if (entered) showStepStart();
  }

  // A new step is shown from its top; the pressed button went away with the
  // old step, so keyboard users go on from the new step's main button.
  function showStepStart() {
    window.scrollTo(0, 0);
    showMainButton();
  }

  // The step's main button is on the screen and, unless it is disabled
  // (Сохраняю…, while the mode is still being saved), has the focus: in the
  // narrow window a long step would otherwise hide it below the fold.
  const mainButton = () => card.querySelector(".btn--primary");
  function showMainButton() {
    const main = mainButton();
    if (!main) return;
    if (!main.disabled) main.focus({ preventScroll: true });
    main.scrollIntoView({ block: "nearest" });
  }

  // A window cut to a small screen shrinks once the window manager's frame
  // is known, after the first step was drawn: the focused main button
  // stays in view.
  const keepMainButtonInView = () => {
    const main = mainButton();
    if (main && (main === document.activeElement || main.disabled)) main.scrollIntoView({ block: "nearest" });
  };

  render();
  container.replaceChildren(view);
  showStepStart();
  window.addEventListener("resize", keepMainButtonInView);

  // Mount: ask for the model status and the settings, then follow the
  // events; the replies are taken as they come.
  life.load(getModelStatus, (status) => { state.modelStatus = status; });
  life.load(getSettings, (reply) => {
    noteConfig(reply);
    state.hotkeyLabel = formatBinding(reply?.config?.hotkey?.binding) || DEFAULT_HOTKEY_LABEL;
  });
  const stops = Object.entries(handlers).map(([event, handler]) =>
    subscribe(event, (e) => handler(e?.payload)));

  return () => {
    life.end();
    for (const stop of stops) stop();
    window.removeEventListener("resize", keepMainButtonInView);
  };
}
