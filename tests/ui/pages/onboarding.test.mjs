// The first-start wizard as a user goes through it, with a stand-in for the
// native side: both recognition paths to the end, the model download with
// its progress, failure and retry, the microphone test with its meter and
// every result, and the texts that follow the real settings.
import { before, after } from "node:test";
import assert from "node:assert/strict";

import { startBrowser, test } from "../harness/browser.mjs";

let browser;
before(async () => {
  browser = await startBrowser();
  await browser.setSize(560, 1000);
});
after(() => browser?.close());

const MIB = 1048576;
const config = (extra = {}) => ({
  hotkey: { binding: { modifiers: ["ctrl", "meta"] } },
  rewrite_enabled: true,
  rewrite_min_words: 8,
  ...extra,
});
const settings = (extra) => ({ config: config(extra), db_degraded: false, perf_threads: 8 });
const NOT_READY = { ready: false, model: "tiny", filename: "ggml-tiny-q5_1.bin" };
const READY = { ready: true, model: "tiny", filename: "ggml-tiny-q5_1.bin" };

function replies(extra = {}) {
  return {
    get_model_status: NOT_READY,
    get_settings: settings(),
    save_settings: settings(),
    start_model_download: null,
    start_onboarding_test: null,
    complete_onboarding: null,
    ...extra,
  };
}

async function open(extra) {
  const page = await browser.open("/index.html#/onboarding", { label: "onboarding", replies: replies(extra) });
  await page.waitFor(() => window.__standin.listenerCount() >= 5);
  return page;
}

const heading = (page) => page.text(".onboarding__card h2");
const waitStep = (page, title) => page.waitFor((t) => document.querySelector(".onboarding__card h2")?.textContent === t, title);
const press = (page, text) => page.click(".onboarding__card button", { text });
const commands = async (page) => (await page.calls()).map((c) => c.cmd);
const button = (page, text) => page.eval((t) => {
  const b = [...document.querySelectorAll(".onboarding__card button")].find((e) => e.textContent === t);
  return b ? { disabled: b.disabled } : null;
}, text);
const stepper = (page) => page.eval(() => [...document.querySelectorAll(".stepper__item")].map((li) =>
  (li.classList.contains("stepper__item--current") ? "current" : li.classList.contains("stepper__item--done") ? "done" : "")));

// Welcome → how → mode, with the mode chosen.
async function toMode(page, mode) {
  await press(page, "Начать");
  await waitStep(page, "Как диктовать");
  await press(page, "Понятно, дальше");
  await waitStep(page, "Режим распознавания");
  if (mode) await page.click(`input[name=mode][value=${mode}]`);
}

test("offline: the download with its progress, the test, the features, the end and the window closing", async () => {
  const page = await open();
  assert.equal(await page.text(".onboarding__eyebrow"), "Орлиск");
  assert.equal(await page.text(".onboarding h1"), "Говорите. Мы напишем.");
  assert.deepEqual(await page.texts(".stepper__label"), ["Старт", "Диктовка", "Режим", "Микрофон", "Возможности", "Готово"]);
  assert.deepEqual(await stepper(page), ["current", "", "", "", "", ""]);
  assert.equal(await heading(page), "Добро пожаловать");
  const logo = await page.eval(() => {
    const img = document.querySelector(".onboarding__logo-img");
    return { complete: img.complete, width: img.naturalWidth, height: img.naturalHeight, alt: img.alt };
  });
  assert.deepEqual(logo, { complete: true, width: 256, height: 256, alt: "" });

  await toMode(page, "offline");
  assert.deepEqual(await stepper(page), ["done", "done", "current", "", "", ""]);
  assert.equal(await page.eval(() => document.querySelector(".option--active input").value), "offline");
  await press(page, "Далее");
  await waitStep(page, "Загрузка модели");
  assert.deepEqual((await page.calls()).filter((c) => c.cmd !== "get_settings"), [
    { cmd: "get_model_status", args: {} },
    { cmd: "save_settings", args: { patch: { strict_offline: true, quality_mode: false } } },
    { cmd: "save_settings", args: { patch: { stt_model: "tiny" } } },
    { cmd: "get_model_status", args: {} },
    { cmd: "start_model_download", args: {} },
  ]);
  // The stepper keeps the mode step current while the model downloads.
  assert.deepEqual(await stepper(page), ["done", "done", "current", "", "", ""]);
  assert.equal(await page.text(".onboarding__card .muted"), "Файл: ggml-tiny-q5_1.bin");
  assert.equal(await page.text(".progress-label"), "Скачано … из … · 0%");
  const fill = () => page.eval(() => document.querySelector(".progress-fill").style.width);
  assert.equal(await fill(), "0%");
  assert.equal(await page.eval(() => document.querySelectorAll(".onboarding__card button").length), 0);

  await page.emit("model-download-progress", { downloaded_bytes: 12 * MIB, total_bytes: 32152673, percent: 39, phase: "downloading" });
  await page.waitForText(".progress-label", "Скачано 12.0 МБ из 30.7 МБ · 39%");
  assert.equal(await fill(), "39%");
  await page.emit("model-download-progress", { downloaded_bytes: 0, total_bytes: 0, percent: 100, phase: "verifying" });
  await page.waitForText(".progress-label", "Проверка целостности…");
  // The model is loaded once after the check: the card says so meanwhile.
  await page.emit("onboarding-test-progress", { phase: "loading_model", level: 0, remaining_secs: 0, hint: "Подготовка модели для распознавания…" });
  await page.waitForText(".progress-label", "Подготовка модели для распознавания…");
  await page.emit("model-download-complete", { ok: true, error: null });
  await waitStep(page, "Тест микрофона");

  // After a fresh download the test starts idle and says so: the
  // preparation's hint is over and no longer shown.
  assert.equal(await page.text(".mic-panel__status"), "Готов к записи");
  assert.deepEqual(await button(page, "Записать тест"), { disabled: false });
  assert.deepEqual(await button(page, "Пропустить"), { disabled: false });
  const meter = () => page.eval(() => ({
    active: document.querySelector(".spectrum").classList.contains("spectrum--active"),
    heights: [...document.querySelectorAll(".spectrum__bar")].map((b) => Math.round(parseFloat(b.style.height) * 10) / 10),
  }));
  assert.deepEqual(await meter(), { active: false, heights: [42, 51.5, 61, 70.5, 80, 70.5, 61, 51.5, 42] });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "get_model_status").length === 3);

  await press(page, "Записать тест");
  await page.waitForText(".mic-panel__status", "Запись · 3 с");
  assert.deepEqual(await button(page, "Запись…"), { disabled: true });
  assert.deepEqual(await button(page, "Пропустить"), { disabled: true });
  await page.emit("onboarding-test-progress", { phase: "recording", level: 0, remaining_secs: 2, hint: "Говорите в микрофон…" });
  await page.waitForText(".mic-panel__status", "Запись · 2 с");
  assert.deepEqual(await meter(), { active: true, heights: [67, 76.5, 86, 95.5, 100, 95.5, 86, 76.5, 67] });
  await page.emit("onboarding-test-progress", { phase: "recording", level: 1, remaining_secs: 1, hint: "Говорите в микрофон…" });
  await page.waitFor(() => [...document.querySelectorAll(".spectrum__bar")].every((b) => b.style.height === "100%"));
  await page.emit("onboarding-test-progress", { phase: "transcribing", level: 0, remaining_secs: 0, hint: "Распознаём речь… (на слабом ПК это может занять минуту)" });
  await page.waitForText(".mic-panel__status", "Распознаём речь…");
  assert.deepEqual(await button(page, "Обработка…"), { disabled: true });
  assert.deepEqual(await button(page, "Пропустить"), { disabled: false });
  assert.equal((await meter()).active, true);
  await page.emit("onboarding-test-complete", { text: "Привет, это тест", duration_ms: 1800, mic_only: false });
  await waitStep(page, "Что ещё умеет «Орлиск»");
  assert.deepEqual(await stepper(page), ["done", "done", "done", "done", "current", ""]);
  assert.equal((await page.texts(".feature-list li")).length, 5);
  assert.ok((await page.text(".feature-list")).includes("Внутри работают {date} и {time}. Создать — в «Настройки → Сниппеты»."));

  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".result-box__label"), "Распознано");
  assert.equal(await page.text(".result-box__text"), "Привет, это тест");
  assert.equal(await page.eval(() => document.querySelector(".result-box--cleanup")), null, "no clean-up box offline");
  assert.equal(await page.eval(() => document.querySelector(".cloud-note")), null);
  assert.deepEqual(await page.texts(".onboarding__card .hint kbd"), ["Ctrl", "Win"]);

  await press(page, "Начать пользоваться");
  await page.waitFor(() => window.__standin.closed);
  const tail = (await commands(page)).slice(-2);
  assert.deepEqual(tail, ["start_onboarding_test", "complete_onboarding"]);
});

test("cloud without an address: the wizard says where to enter it; a ready model skips the download", async () => {
  const page = await open({ get_model_status: READY, complete_onboarding: { $sequence: [{ $error: "failed to save config" }, null] } });
  await toMode(page);
  assert.equal(await page.eval(() => document.querySelector(".option--active input").value), "cloud");
  await page.waitForText(".cloud-note", "Для облака нужен адрес сервиса распознавания");
  assert.ok((await page.text(".cloud-note")).includes("«Настройки → Распознавание → Облако → Дополнительно — свой ключ»"));
  await page.click("input[name=mode][value=offline]");
  await page.waitFor(() => !document.querySelector(".cloud-note"));
  await page.click("input[name=mode][value=both]");
  await page.waitFor(() => !!document.querySelector(".cloud-note"));

  await press(page, "Далее");
  await waitStep(page, "Тест микрофона");
  const cmds = await commands(page);
  assert.ok(!cmds.includes("start_model_download"), cmds.join());
  assert.deepEqual((await page.calls("save_settings")).map((c) => c.args.patch),
    [{ quality_mode: true, strict_offline: false }, { stt_model: "tiny" }]);

  await press(page, "Пропустить");
  await waitStep(page, "Что ещё умеет «Орлиск»");
  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".onboarding__card .lead"), "Всё настроено. Можно начинать диктовку.");
  assert.equal(await page.text(".result-box--cleanup .result-box__label"), "Умная чистка (включена)");
  assert.equal(await page.text(".result-box--cleanup .hint:last-child"), "Работает на фразах от 8 слов. Выключить можно в «Обработка».");
  await page.waitForText(".cloud-note", "Для облака нужен адрес");
  assert.ok((await page.text(".cloud-note")).endsWith("Пока адреса нет, речь распознаётся офлайн."));

  // A failed completion leaves the window open with nothing shown.
  await press(page, "Начать пользоваться");
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "complete_onboarding").length === 1);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(await page.eval(() => window.__standin.closed), false);
  assert.equal(await page.eval(() => document.querySelector(".error-text")), null);
  assert.equal(await heading(page), "Всё готово 🎉");
  await press(page, "Начать пользоваться");
  await page.waitFor(() => window.__standin.closed);
});

test("the clean-up box and the address note follow the settings", async () => {
  const cases = [
    { extra: { api_base_url: "https://stt.example/v1", rewrite_min_words: 21 }, label: "Умная чистка (включена)",
      last: "Работает на фразах от 21 слова. Выключить можно в «Обработка».", note: false },
    { extra: { api_base_url: "https://stt.example/v1", rewrite_enabled: false }, label: "Умная чистка (выключена)",
      last: "Включить можно в «Обработка».", note: false },
    { extra: {}, label: "Умная чистка (включена)", last: "Работает на фразах от 8 слов. Выключить можно в «Обработка».", note: true },
  ];
  for (const c of cases) {
    const page = await open({ get_model_status: READY, get_settings: settings(c.extra), save_settings: settings(c.extra) });
    await toMode(page, "cloud");
    await press(page, "Далее");
    await waitStep(page, "Тест микрофона");
    await press(page, "Пропустить");
    await press(page, "Дальше");
    await waitStep(page, "Всё готово 🎉");
    assert.equal(await page.text(".result-box--cleanup .result-box__label"), c.label, JSON.stringify(c.extra));
    assert.equal(await page.text(".result-box--cleanup .hint:last-child"), c.last);
    assert.equal(await page.eval(() => !!document.querySelector(".cloud-note")), c.note);
  }
});

// The failure card of the download step: the Russian line, the native text
// under it, a hint that fits the cause, and the ways on.
const failure = (page) => page.eval(() => {
  const card = document.querySelector(".onboarding__card");
  const shown = (sel) => { const e = card.querySelector(sel); return e ? e.textContent : null; };
  return {
    title: shown(".error-text"),
    detail: shown(".error-detail"),
    hint: shown(".hint"),
    buttons: [...card.querySelectorAll("button")].map((b) => b.textContent),
    focused: document.activeElement?.textContent ?? null,
  };
});

test("a failed download says why in Russian, keeps the native text and offers Повторить and Назад", async () => {
  const page = await open();
  await toMode(page, "offline");
  await press(page, "Далее");
  await waitStep(page, "Загрузка модели");
  await page.emit("model-download-progress", { downloaded_bytes: 3 * MIB, total_bytes: 0, percent: 0, phase: "downloading" });
  await page.waitForText(".progress-label", "Скачано 3.0 МБ из … · 0%");

  await page.emit("model-download-complete", { ok: false, error: null });
  await page.waitForText(".error-text", "Не удалось скачать модель");
  // Offline chosen: no going on without the model.
  assert.deepEqual(await failure(page), { title: "Не удалось скачать модель", detail: null, hint: null,
    buttons: ["Повторить", "Назад"], focused: "Повторить" });
  assert.equal(await page.eval(() => document.querySelector(".progress-bar")), null);
  await press(page, "Повторить");
  await page.waitForText(".progress-label", "Скачано … из … · 0%");
  assert.equal((await page.calls("start_model_download")).length, 2);

  // Each cause with its own hint; only the network asks to check the internet.
  const A = "8187ab".padEnd(64, "0");
  const B = "e3b0c4".padEnd(64, "f");
  const cases = [
    { error: "download failed: Could not resolve host: models.example",
      title: "Не удалось скачать модель: нет связи с сервером моделей.", hint: "Проверьте интернет и повторите загрузку." },
    { error: "failed to read model file: No space left on device",
      title: "Не удалось сохранить модель: на диске нет места.", hint: "Освободите место на диске и повторите загрузку." },
    { error: `sha256 mismatch: expected ${A}, got <b>${B}</b>`,
      title: "Скачанный файл модели повреждён.", hint: "Повторите загрузку — файл будет скачан заново." },
  ];
  for (const c of cases) {
    await page.emit("model-download-complete", { ok: false, error: c.error });
    await page.waitFor((t) => document.querySelector(".error-text")?.textContent === t, c.title);
    assert.deepEqual(await failure(page), { title: c.title, detail: c.error, hint: c.hint,
      buttons: ["Повторить", "Назад"], focused: "Повторить" }, c.error);
  }
  // The two 64-digit digests wrap inside the card.
  const fits = await page.eval(() => {
    const card = document.querySelector(".onboarding__card").getBoundingClientRect();
    const detail = document.querySelector(".error-detail");
    const r = detail.getBoundingClientRect();
    return { inside: r.left >= card.left && r.right <= card.right, lines: Math.round(r.height / parseFloat(getComputedStyle(detail).lineHeight)),
             overflow: detail.scrollWidth > detail.clientWidth, pageWider: document.documentElement.scrollWidth > innerWidth };
  });
  assert.equal(fits.inside, true);
  assert.equal(fits.overflow, false);
  assert.equal(fits.pageWider, false);
  assert.ok(fits.lines >= 2, `${fits.lines} lines`);
  await page.shot("onboarding-download-damaged");

  // A retry that cannot even start says why instead of waiting forever.
  await page.setReply("start_model_download", { $error: "failed to spawn thread" });
  await press(page, "Повторить");
  await page.waitFor(() => document.querySelector(".error-detail")?.textContent === "failed to spawn thread");
  assert.equal(await page.text(".error-text"), "Не удалось скачать модель.");

  // Назад: to the choice of mode, and on from there again.
  await press(page, "Назад");
  await waitStep(page, "Режим распознавания");
  assert.equal(await page.eval(() => document.querySelector(".option--active input").value), "offline");
  await page.setReply("start_model_download", null);
  await press(page, "Далее");
  await waitStep(page, "Загрузка модели");
  await page.waitFor(() => !!document.querySelector(".progress-bar"));
  await page.emit("model-download-complete", { ok: true, error: null });
  await waitStep(page, "Тест микрофона");
});

// With no route to the model host and the cloud chosen, the download card
// offers more than Повторить: the wizard goes on to its end without the
// offline model, so that onboarding_completed is set and the wizard does not
// come back at every start.
test("cloud chosen and no route to the model host: the wizard goes on without the offline model to the end", async () => {
  const page = await open({
    start_onboarding_test: null,
  });
  await toMode(page, "both");
  await press(page, "Далее");
  await waitStep(page, "Загрузка модели");
  const unreachable = "download failed: Could not resolve host: huggingface.example";
  await page.emit("model-download-complete", { ok: false, error: unreachable });
  await page.waitForText(".error-text", "нет связи");
  assert.deepEqual(await failure(page), {
    title: "Не удалось скачать модель: нет связи с сервером моделей.", detail: unreachable,
    hint: "Проверьте интернет и повторите загрузку.",
    buttons: ["Повторить", "Продолжить без офлайн-модели", "Назад"], focused: "Повторить" });
  // The Russian line is the one in red; the native text is smaller below.
  const sizes = await page.eval(() => ["error-text", "error-detail"].map((c) =>
    parseFloat(getComputedStyle(document.querySelector("." + c)).fontSize)));
  assert.ok(sizes[1] < sizes[0], String(sizes));
  await page.shot("onboarding-download-unreachable");

  await press(page, "Продолжить без офлайн-модели");
  await waitStep(page, "Тест микрофона");
  assert.equal(await page.text(".mic-panel__status"), "Готов к записи");
  // The microphone is tested alone: the native side answers with the
  // microphone-only result.
  await press(page, "Записать тест");
  await page.emit("onboarding-test-progress", { phase: "recording", level: 0.4, remaining_secs: 1, hint: "Говорите в микрофон…" });
  await page.emit("onboarding-test-complete", {
    text: "Микрофон работает — распознавание проверите при диктовке (Ctrl+Win)", duration_ms: 2200, mic_only: true });
  await waitStep(page, "Что ещё умеет «Орлиск»");
  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".result-box__label"), "Микрофон");
  // Neither a cloud address nor the offline model yet: the note says where
  // to get each, not that speech is recognised offline meanwhile.
  assert.equal(await page.text(".cloud-note"),
    "Для облака нужен адрес сервиса распознавания, а он ещё не указан. " +
    "Укажите его в «Настройки → Распознавание → Облако → Дополнительно — свой ключ». " +
    "Офлайн-модель не скачана: её можно скачать там же, в «Модель распознавания».");
  await press(page, "Начать пользоваться");
  await page.waitFor(() => window.__standin.closed);
  assert.deepEqual((await page.calls("save_settings")).map((c) => c.args.patch),
    [{ quality_mode: true, strict_offline: false }, { stt_model: "tiny" }]);
  assert.equal((await page.calls("complete_onboarding")).length, 1);
});

test("the mode step shows a failed call under the choices and can be sent again", async () => {
  const page = await open({
    save_settings: { $sequence: [{ $error: "failed to write config: Permission denied" }, settings(), settings()] },
  });
  await toMode(page, "offline");
  await press(page, "Далее");
  await page.waitForText(".error-text", "failed to write config");
  assert.equal(await page.text(".error-text"), "failed to write config: Permission denied");
  assert.equal(await heading(page), "Режим распознавания");
  assert.deepEqual(await button(page, "Далее"), { disabled: false });
  assert.equal((await page.calls("save_settings")).length, 1, "the sequence stops at the failure");

  // Both saves strictly one after the other; the button is busy meanwhile.
  await page.setReply("save_settings", { $hold: true });
  await press(page, "Далее");
  await page.waitFor(() => !document.querySelector(".error-text"));
  assert.deepEqual(await button(page, "Сохраняю…"), { disabled: true });
  await page.waitFor(() => window.__standin.heldCount("save_settings") === 1);
  await page.release("save_settings", settings());
  await page.waitFor(() => window.__standin.heldCount("save_settings") === 1);
  assert.equal((await page.calls("get_model_status")).length, 1);
  await page.setReply("start_model_download", { $error: "failed to spawn thread" });
  await page.release("save_settings", settings());
  // The download could not start: back on the mode step with the reason.
  await page.waitForText(".error-text", "failed to spawn thread");
  assert.equal(await heading(page), "Режим распознавания");
  assert.deepEqual(await button(page, "Далее"), { disabled: false });
});

test("microphone test results: errors keep the step, mic-only and empty results on the last step", async () => {
  const page = await open({
    get_model_status: READY,
    start_onboarding_test: { $sequence: [{ $error: "модель ещё не загружена" }, null] },
  });
  await toMode(page, "offline");
  await press(page, "Далее");
  await waitStep(page, "Тест микрофона");
  assert.equal(await page.text(".mic-panel__status"), "Готов к записи");

  await press(page, "Записать тест");
  await page.waitForText(".error-text", "модель ещё не загружена");
  // The test did not start: the status says what is true now.
  assert.equal(await page.text(".mic-panel__status"), "Готов к записи");
  assert.deepEqual(await button(page, "Записать тест"), { disabled: false });
  assert.equal(await page.eval(() => document.querySelector(".spectrum").classList.contains("spectrum--active")), false);

  await press(page, "Записать тест");
  await page.waitFor(() => !document.querySelector(".error-text"));
  await page.emit("onboarding-test-progress", { phase: "recording", level: 0.01, remaining_secs: 1, hint: "Говорите в микрофон…" });
  await page.waitForText(".mic-panel__status", "Запись · 1 с");
  const quiet = "микрофон слишком тихий — увеличьте громкость или выберите другое устройство ввода";
  await page.emit("onboarding-test-error", quiet);
  await page.waitForText(".error-text", "микрофон слишком тихий");
  assert.equal(await page.text(".error-text"), quiet);
  // No "Запись · 1 с" under the error: the recording is over.
  assert.equal(await page.text(".mic-panel__status"), "Готов к записи");
  assert.deepEqual(await button(page, "Записать тест"), { disabled: false });
  assert.equal(await heading(page), "Тест микрофона");

  // Skipped while recognising; the result still arrives and moves the
  // wizard to the features, even from the last step.
  await press(page, "Записать тест");
  await page.emit("onboarding-test-progress", { phase: "loading_model", level: 0, remaining_secs: 0, hint: "" });
  await page.waitFor(() => [...document.querySelectorAll("button")].some((b) => b.textContent === "Обработка…"));
  assert.equal(await page.text(".mic-panel__status"), "Запись · 3 с", "an empty hint leaves the status");
  await press(page, "Пропустить");
  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".onboarding__card .lead"), "Всё настроено. Можно начинать диктовку.");
  await page.emit("onboarding-test-complete", { text: "Микрофон работает", duration_ms: 2100, mic_only: true });
  await waitStep(page, "Что ещё умеет «Орлиск»");
  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".result-box__label"), "Микрофон");
  assert.equal(await page.text(".result-box__text"), "Микрофон работает");

  // An empty recognised text is no result.
  await page.emit("onboarding-test-complete", { text: "", duration_ms: 900, mic_only: false });
  await waitStep(page, "Что ещё умеет «Орлиск»");
  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".onboarding__card .lead"), "Всё настроено. Можно начинать диктовку.");
});

test("the user's hotkey as key caps, hostile texts shown literally", async () => {
  const page = await open({
    get_model_status: READY,
    get_settings: settings({ hotkey: { binding: { modifiers: ["alt", "shift"], side: "right" } } }),
  });
  await press(page, "Начать");
  await waitStep(page, "Как диктовать");
  await page.waitFor(() => document.querySelector(".how-hero kbd")?.textContent === "Right Alt");
  assert.deepEqual(await page.texts(".how-hero kbd"), ["Right Alt", "Shift"]);
  assert.deepEqual(await page.texts(".how-hero .hotkey-plus"), ["+"]);
  assert.deepEqual(await page.texts(".how-steps li:first-child kbd"), ["Right Alt", "Shift"]);
  await press(page, "Понятно, дальше");
  await waitStep(page, "Режим распознавания");
  await press(page, "Далее");
  await waitStep(page, "Тест микрофона");
  const evil = '<img src=x onerror="window.__pwned=1">';
  await press(page, "Записать тест");
  await page.emit("onboarding-test-error", evil);
  await page.waitForText(".error-text", "<img");
  assert.equal(await page.text(".error-text"), evil);
  await page.emit("onboarding-test-complete", { text: `${evil}<b>x</b>`, duration_ms: 1, mic_only: false });
  await press(page, "Дальше");
  await waitStep(page, "Всё готово 🎉");
  assert.equal(await page.text(".result-box__text"), `${evil}<b>x</b>`);
  assert.equal(await page.eval(() => document.querySelectorAll(".onboarding img").length), 1, "only the logo");
  assert.equal(await page.eval(() => window.__pwned ?? null), null);
});

test("without settings or model status the defaults stay; leaving the view ends every subscription", async () => {
  const page = await open({
    get_model_status: { $sequence: [{ $error: "boom" }, NOT_READY] },
    get_settings: { $error: "boom" },
  });
  await press(page, "Начать");
  await waitStep(page, "Как диктовать");
  assert.deepEqual(await page.texts(".how-hero kbd"), ["Ctrl", "Win"]);
  await press(page, "Понятно, дальше");
  await press(page, "Далее");
  await waitStep(page, "Загрузка модели");
  assert.equal(await page.text(".onboarding__card code"), "ggml-tiny-q5_1.bin");
  // A download finished elsewhere moves the wizard on from any step.
  await page.emit("model-download-complete", { ok: true, error: null });
  await waitStep(page, "Тест микрофона");

  await page.eval(() => { location.hash = "#/history"; });
  await page.waitFor(() => window.__standin.listenerCount("model-download-complete") === 0);
  for (const e of ["model-download-progress", "onboarding-test-progress", "onboarding-test-complete", "onboarding-test-error"]) {
    assert.equal(await page.listenerCount(e), 0, e);
  }
});

test("the keyboard alone goes through the wizard: each step's main button has the focus", async () => {
  const page = await open({ get_model_status: READY });
  const focused = () => page.eval(() => document.activeElement?.textContent ?? null);
  assert.equal(await focused(), "Начать");
  await page.keys("Enter");
  await waitStep(page, "Как диктовать");
  assert.equal(await focused(), "Понятно, дальше");
  await page.keys("Enter");
  await waitStep(page, "Режим распознавания");
  assert.equal(await focused(), "Далее");
  await page.keys("Shift", "Tab");
  await page.keys("ArrowDown");
  await page.waitFor(() => document.querySelector(".option--active input")?.value === "offline");
  await page.keys("Tab");
  assert.equal(await focused(), "Далее");
  await page.keys("Enter");
  await waitStep(page, "Тест микрофона");
  assert.equal(await focused(), "Записать тест");
  assert.deepEqual((await page.calls("save_settings"))[0].args.patch, { strict_offline: true, quality_mode: false });
  assert.equal(await page.eval(() => window.scrollY), 0);
});

// In the wizard's own 520×680 window each step brings its main button into
// view (with the focus), also where the step is taller than the window.
test("in the 520×680 window every step's main button is on the screen and has the focus", async () => {
  await browser.setSize(520, 680);
  try {
    const page = await open();
    const main = () => page.eval(() => {
      const b = document.querySelector(".onboarding__card .btn--primary");
      const r = b.getBoundingClientRect();
      return { text: b.textContent, inView: r.top >= 0 && r.bottom <= innerHeight,
               focused: document.activeElement === b };
    });
    const seen = [];
    const look = async (name) => {
      const m = await page.waitFor(() => {
        const b = document.querySelector(".onboarding__card .btn--primary");
        const r = b?.getBoundingClientRect();
        return b && r.bottom <= innerHeight && document.activeElement === b;
      }).then(main, main);
      seen.push([name, m.text, m.inView, m.focused]);
      await page.shot(`onboarding-520-${name}`);
    };
    await look("welcome");
    await page.keys("Enter");
    await waitStep(page, "Как диктовать");
    await look("how");
    await page.keys("Enter");
    await waitStep(page, "Режим распознавания");
    await look("mode");
    await page.keys("Enter");
    await waitStep(page, "Загрузка модели");
    await page.emit("model-download-complete", { ok: false, error: "download failed: Could not resolve host: models.example" });
    await look("download-failed");
    await page.click(".onboarding__card button", { text: "Продолжить без офлайн-модели" });
    await waitStep(page, "Тест микрофона");
    await look("test");
    await page.emit("onboarding-test-complete", { text: "Микрофон работает — распознавание проверите при диктовке (Ctrl+Win)", duration_ms: 2000, mic_only: true });
    await waitStep(page, "Что ещё умеет «Орлиск»");
    await look("features");
    await page.keys("Enter");
    await waitStep(page, "Всё готово 🎉");
    await look("done");
    assert.deepEqual(seen, [
      ["welcome", "Начать", true, true],
      ["how", "Понятно, дальше", true, true],
      ["mode", "Далее", true, true],
      ["download-failed", "Повторить", true, true],
      ["test", "Записать тест", true, true],
      ["features", "Дальше", true, true],
      ["done", "Начать пользоваться", true, true],
    ]);
  } finally {
    await browser.setSize(560, 1000);
  }
});

// Where a step's main button lies in the window: wholly in view, and focused.
const mainButton = (page) => page.eval(() => {
  const b = document.querySelector(".onboarding__card .btn--primary");
  const r = b.getBoundingClientRect();
  return { text: b.textContent, inView: r.top >= 0 && r.bottom <= innerHeight, focused: document.activeElement === b };
});

// On a 1024×600 screen the window is cut to the screen once its frame is
// known, after the page has drawn its first step: the main button that was
// in view went below the new lower edge.
test("a window made smaller keeps the step's focused main button in view", async () => {
  await browser.setSize(520, 680);
  try {
    const page = await open({ get_model_status: READY });
    await press(page, "Начать");
    await waitStep(page, "Как диктовать");
    await page.waitFor(() => document.activeElement?.textContent === "Понятно, дальше");
    for (const height of [600, 520]) {
      await browser.setSize(520, height);
      await page.waitFor((h) => Math.abs(innerHeight - h) < 60, height);
      await page.waitFor(() => {
        const r = document.querySelector(".onboarding__card .btn--primary").getBoundingClientRect();
        return r.bottom <= innerHeight;
      });
      assert.deepEqual(await mainButton(page), { text: "Понятно, дальше", inView: true, focused: true }, String(height));
      await page.shot(`onboarding-cut-to-${height}`);
    }
    // Clicked by the mouse, it goes on.
    await press(page, "Понятно, дальше");
    await waitStep(page, "Режим распознавания");
    assert.deepEqual(await mainButton(page), { text: "Далее", inView: true, focused: true });
  } finally {
    await browser.setSize(560, 1000);
  }
});

// After Назад from a failed download the mode step came back at its top,
// with Далее below the fold: a step's main button is brought into view
// whatever button was clicked, also while it still waits (Сохраняю…).
test("Назад from a failed download brings the mode step's Далее into view, clicked by the mouse", async () => {
  for (const height of [580, 680]) {
    await browser.setSize(520, height);
    try {
      const page = await open();
      await toMode(page);
      await press(page, "Далее");
      await waitStep(page, "Загрузка модели");
      await page.emit("model-download-complete", { ok: false, error: "download failed: Could not resolve host: x" });
      await page.waitForText(".error-text", "нет связи");
      await press(page, "Назад");
      await waitStep(page, "Режим распознавания");
      assert.deepEqual(await mainButton(page), { text: "Далее", inView: true, focused: true }, String(height));
      await page.shot(`onboarding-back-${height}`);

      // The download could not even be started and its answer is still on
      // its way: the failure event came first, Назад leads to a Далее that
      // waits, and it is on the screen all the same.
      await page.setReply("start_model_download", { $hold: true });
      await page.eval(() => window.scrollTo(0, 0));
      await press(page, "Далее");
      await waitStep(page, "Загрузка модели");
      await page.emit("model-download-complete", { ok: false, error: "download failed: Could not resolve host: x" });
      await press(page, "Назад");
      await waitStep(page, "Режим распознавания");
      const waiting = await mainButton(page);
      assert.deepEqual([waiting.text, waiting.inView], ["Сохраняю…", true], String(height));
      await page.release("start_model_download", null);
      await page.waitFor(() => document.querySelector(".onboarding__card .btn--primary").textContent === "Далее");
    } finally {
      await browser.setSize(560, 1000);
    }
  }
});
