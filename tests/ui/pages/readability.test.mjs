// Readability of every page as a user meets it: the contrast of every
// visible text against what lies behind it (WCAG AA, 4.5:1, measured in
// each state of each page), long words that wrap inside their rows, the
// theme's look for buttons, selects and disabled switches, colour emoji,
// and a name for every field that a screen reader can say.
//
// With ORLISK_UI_SHOTS set, every state measured is also saved as a PNG.
import { before, after } from "node:test";
import assert from "node:assert/strict";

import { startBrowser, test } from "../harness/browser.mjs";
import { lowContrastTexts } from "../harness/contrast.mjs";
import { config, patches, readiness, replies, settingsReply } from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await startBrowser(); });
after(() => browser?.close());

const LONG_WORD = "Пневмо" + "ультрамикроскопическийсиликовулканокониоз".repeat(3) + "ы".repeat(17);

// Ends transitions and animations at once, so that what is measured (and
// shot) is each state's final look, not a frame on the way to it.
const still = (page) => page.eval(async () => {
  const sheet = new CSSStyleSheet();
  sheet.replaceSync("*, *::before, *::after { transition: none !important; animation: none !important; }");
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  await document.fonts.ready;
  return true;
});

// Measures the page (or scope) in its present state; with a name, also a shot.
const measured = [];
async function measure(page, name, options) {
  await still(page);
  await page.shot(name);
  const low = await lowContrastTexts(page, options);
  measured.push(name);
  assert.deepEqual(low, [], `${name}: ${JSON.stringify(low, null, 1)}`);
}

const BUILTIN = { id: "builtin-code", name: "Редакторы кода", app_match: "code", auto_punctuation: false,
  trailing_period: false, manual_punctuation: false, rewrite_style: "verbatim", rewrite_enabled: false,
  is_builtin: true };
const OWN = { id: "p1", name: LONG_WORD, app_match: "telegram", auto_punctuation: true, trailing_period: false,
  manual_punctuation: false, rewrite_style: "casual", rewrite_enabled: null, is_builtin: false };

async function openSettings(extra = {}, size = [900, 2000]) {
  await browser.setSize(...size);
  const page = await browser.open("/index.html#/settings", { label: "settings", replies: replies({
    list_replacements: [{ id: "r1", heard: LONG_WORD, replacement: "GPT", is_demo: true, updated_at: 1 },
                        { id: "r2", heard: "жпт", replacement: LONG_WORD, is_demo: false, updated_at: 2 }],
    list_profiles: [OWN, BUILTIN],
    list_snippets: [{ id: "s1", name: LONG_WORD, body: "С уважением, Иван 🎉 " + LONG_WORD }],
    ...extra,
  }) });
  await page.waitFor(() => !!document.querySelector(".tabbar"));
  return page;
}
const tab = async (page, label) => {
  await page.click(".tab", { text: label });
  await page.waitFor((l) => document.querySelector(".tab--active")?.textContent === l, label);
};

test("every text of the settings page and its tabs has a contrast of at least 4.5:1", async () => {
  const paused = config({ paused: true, stt: { model: "medium", strict_offline: true } });
  const page = await openSettings({
    get_settings: settingsReply(paused, { perf_threads: 4, db_degraded: true }),
    model_status_for: readiness({ tiny: true, base: true }),
    start_model_download: { $error: "download failed: HTTP 404 Not Found for https://models.example/x.bin" },
    set_cloud_credentials: { $error: "cloud address contains a space or a control character" },
    get_cloud_status: { url: "https://stt.example.org", model: "whisper-1", token_set: true, quality_mode: false },
    save_settings: { $error: "Недопустимое сочетание" },
    upsert_profile: { $error: "app_match must not contain a path" },
  });
  await page.waitForText(".option", "скачана");
  await page.click("button", { text: "Скачать выбранную модель" });
  await page.waitForText(".error-text", "download failed");
  await page.click("summary", { text: "Дополнительно — свой ключ" });
  await page.type(".advanced input[type=password]", "sk-1");
  await page.click(".advanced button", { text: "Сохранить" });
  await page.waitForText(".field-error .error-detail", "cloud address contains");
  await measure(page, "settings-recognition");

  await tab(page, "Управление");
  await page.click("button", { text: "Ctrl+Shift" });
  await page.waitForText(".error-text", "Недопустимое сочетание");
  await measure(page, "settings-control-refused");
  await page.click("button", { text: "Задать сочетание" });
  await page.waitFor(() => !document.querySelector(".capture-box").hidden);
  await measure(page, "settings-control-capture");

  await tab(page, "Словарь");
  await page.waitForText(".dict-list", "жпт");
  await page.click(".dict-list button", { text: "Изменить" });
  await page.click("button", { text: "Отмена" });
  await page.click(".dict-list button", { text: "Изменить" });
  await measure(page, "settings-dictionary-editing");

  await tab(page, "Обработка");
  await page.eval(() => {
    const i = document.querySelector(".field-row input");
    i.value = "4";
    i.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await measure(page, "settings-pipeline");

  await tab(page, "Профили");
  await page.waitForText(".dict-list", "Редакторы кода");
  await page.click(".dict-list button", { text: "Изменить" });
  await page.click(".card .toolbar button", { text: "Сохранить" });
  await page.waitForText(".error-text", "app_match");
  await measure(page, "settings-profiles-editing");

  await tab(page, "Сниппеты");
  await page.waitForText(".snippet-list", "уважением");
  await measure(page, "settings-snippets");
});

// The placeholders measured 3.66:1 (the muted colour at .7 alpha) while
// the check read their colour as the field's own text colour.
test("every placeholder of the settings page has a contrast of at least 4.5:1", async () => {
  const page = await openSettings();
  await page.click("summary", { text: "Дополнительно — свой ключ" });
  // The placeholders on show, and every text the check measures (at a
  // limit no text meets): each placeholder must be among them.
  const placeholders = () => page.eval(() => [...document.querySelectorAll("input, textarea")]
    .filter((f) => f.value === "" && f.placeholder !== "" && f.getClientRects().length > 0)
    .map((f) => f.placeholder));
  const seen = [];
  for (const [label, ready] of [["Распознавание", "textarea"], ["Словарь", ".dict-form"],
                                ["Профили", ".dict-list"], ["Сниппеты", ".snippet-list"]]) {
    if (label !== "Распознавание") await tab(page, label);
    await page.waitFor((s) => !!document.querySelector(s), ready);
    await still(page);
    const shown = await placeholders();
    const checked = (await lowContrastTexts(page, { min: 1000 }))
      .filter((t) => /^(input|textarea)/.test(t.where)).map((t) => t.text);
    assert.deepEqual(shown.filter((p) => !checked.includes(p.slice(0, 60))), [], label);
    await measure(page, `settings-placeholders-${label}`);
    seen.push(...shown);
  }
  for (const text of ["слышится", "писать", "Название", "Идентификатор приложения (напр. telegram)", "Имя",
                      "Текст шаблона", "https://api.example.com", "API-ключ"]) {
    assert.ok(seen.includes(text), `${text}: ${JSON.stringify(seen)}`);
  }
});

test("the confirmation question and the page in its default state", async () => {
  const page = await openSettings({ get_settings: settingsReply(config(), { perf_threads: 4 }) });
  await page.waitForText(".option", "скачана");
  await measure(page, "settings-default");
  await page.click(".option[data-size=medium]");
  await page.waitFor(() => !!document.querySelector(".confirm-box"));
  await measure(page, "settings-confirm", { scope: ".confirm-box" });
  await page.keys("Escape");
  assert.deepEqual(await patches(page), []);
});

test("every text of the history page has a contrast of at least 4.5:1, its buttons included", async () => {
  await browser.setSize(900, 1000);
  const entries = [
    { id: "1", text: "Привет 👋 " + LONG_WORD, source: "cloud", app_name: "firefox-esr", created_at: Date.UTC(2026, 0, 15) },
    { id: "2", text: "Вторая", source: "local", app_name: null, created_at: Date.UTC(2026, 0, 14) },
  ];
  let page = await browser.open("/index.html#/history", { label: "history", replies: { list_history: entries } });
  await page.waitForText(".history-list", "Вторая");
  await measure(page, "history");
  // Every button has a look of the page's own: the engine's own button look
  // is white on light grey (about 1.8:1).
  const looks = await page.eval(() => [...document.querySelectorAll("button")].map((b) => {
    const s = getComputedStyle(b);
    return [b.textContent, s.backgroundColor === "rgb(192, 192, 192)", s.color];
  }));
  assert.equal(looks.length, 4);
  assert.deepEqual(looks.filter((l) => l[1]), []);
  page = await browser.open("/index.html#/history", { label: "history", replies: { list_history: [] } });
  await page.waitForText(".card", "История пуста.");
  await measure(page, "history-empty");
});

test("every step of the onboarding page has a contrast of at least 4.5:1", async () => {
  await browser.setSize(520, 680);
  const page = await browser.open("/index.html#/onboarding", { label: "onboarding", replies: {
    get_model_status: { ready: false, model: "tiny", filename: "ggml-tiny-q5_1.bin" },
    get_settings: { config: { hotkey: { binding: { modifiers: ["ctrl", "meta"] } }, rewrite_enabled: true,
                              rewrite_min_words: 8 } },
    save_settings: { config: {} },
    start_model_download: null,
    start_onboarding_test: null,
    complete_onboarding: null,
  } });
  await page.waitFor(() => window.__standin.listenerCount() >= 5);
  const step = (title) => page.waitFor((t) => document.querySelector(".onboarding__card h2")?.textContent === t, title);
  const press = (text) => page.click(".onboarding__card button", { text });
  await measure(page, "onboarding-welcome");
  await press("Начать");
  await step("Как диктовать");
  await measure(page, "onboarding-how");
  await press("Понятно, дальше");
  await step("Режим распознавания");
  await page.waitFor(() => !!document.querySelector(".cloud-note"));
  await measure(page, "onboarding-mode");
  await press("Далее");
  await step("Загрузка модели");
  await page.emit("model-download-progress", { downloaded_bytes: 9 * 1048576, total_bytes: 32152673, percent: 29, phase: "downloading" });
  await page.waitForText(".progress-label", "29%");
  await measure(page, "onboarding-download");
  await page.emit("model-download-complete", { ok: false, error: `sha256 mismatch: expected ${"a".repeat(64)}, got ${"b".repeat(64)}` });
  await page.waitForText(".error-text", "повреждён");
  await measure(page, "onboarding-download-failed");
  await press("Продолжить без офлайн-модели");
  await step("Тест микрофона");
  await measure(page, "onboarding-test");
  await press("Записать тест");
  await page.emit("onboarding-test-progress", { phase: "recording", level: 0.6, remaining_secs: 2, hint: "Говорите в микрофон…" });
  await page.waitForText(".mic-panel__status", "Запись · 2 с");
  await measure(page, "onboarding-test-recording");
  await page.emit("onboarding-test-error", "микрофон слишком тихий — увеличьте громкость или выберите другое устройство ввода");
  await page.waitForText(".error-text", "тихий");
  await measure(page, "onboarding-test-error");
  await page.emit("onboarding-test-complete", { text: "Проверка микрофона 🎤", duration_ms: 1800, mic_only: false });
  await step("Что ещё умеет «Орлиск»");
  await measure(page, "onboarding-features");
  await press("Дальше");
  await step("Всё готово 🎉");
  await measure(page, "onboarding-done");
});

test("every state of the overlay is readable over a light and a dark desktop", async () => {
  const page = await browser.open("/overlay.html", { label: "overlay", replies: {
    get_settings: { config: { hotkey: { binding: { modifiers: ["ctrl", "meta"] } } } } } });
  await page.waitFor(() => "listening" in document.documentElement.dataset);
  for (const state of ["recording", "processing", "busy", "error"]) {
    await page.emit("overlay-update", { state, level: 0.3 });
    await page.waitFor((s) => document.getElementById("indicator").classList.contains(`indicator--${s}`), state);
    await measure(page, `overlay-${state}`, { backdrops: ["#ffffff", "#000000"] });
  }
  await page.emit("overlay-update", { state: "active", level: 0 });
  await page.emit("overlay-hover", true);
  await page.waitFor(() => document.getElementById("indicator").classList.contains("hint-visible"));
  await measure(page, "overlay-hint", { backdrops: ["#ffffff", "#000000"] });
});

test("a word of 140 letters wraps inside its row; the row's buttons stay in the card", async () => {
  const page = await openSettings({}, [700, 900]);
  // Every row with buttons: its buttons and texts inside its card, and no
  // text sticking out of its row.
  const rowsFit = () => page.eval(() => [...document.querySelectorAll(".dict-list > li, .snippet-list > li")]
    .filter((li) => li.getClientRects().length)
    .map((li) => {
      const card = li.closest(".card").getBoundingClientRect();
      const row = li.getBoundingClientRect();
      const inside = (r) => r.left >= card.left - 0.5 && r.right <= card.right + 0.5;
      return {
        buttons: [...li.querySelectorAll("button")].every((b) => inside(b.getBoundingClientRect())),
        row: inside(row),
        texts: [...li.querySelectorAll("strong, span, p")].every((e) => e.scrollWidth <= Math.ceil(row.width)),
      };
    }));
  const pageFits = () => page.eval(() => document.documentElement.scrollWidth <= innerWidth);
  const cases = [["Словарь", ".dict-list", 2], ["Профили", ".dict-list", 2], ["Сниппеты", ".snippet-list", 1]];
  for (const [label, list, count] of cases) {
    await tab(page, label);
    await page.waitFor((s) => document.querySelector(s)?.textContent.includes("ультрамикро"), list);
    const fit = await rowsFit();
    assert.equal(fit.length, count, label);
    assert.deepEqual(fit, Array(count).fill({ buttons: true, row: true, texts: true }), label);
    assert.equal(await pageFits(), true, label);
    await still(page);
    await page.shot(`long-word-${label}`);
  }
  const history = await browser.open("/index.html#/history", { label: "history", replies: {
    list_history: [{ id: "1", text: LONG_WORD, source: "local", app_name: LONG_WORD, created_at: 1 }] } });
  await history.waitForText(".history-list", "ультрамикро");
  assert.equal(await history.eval(() => document.documentElement.scrollWidth <= innerWidth), true);
});

test("selects and switches wear the theme, disabled ones too", async () => {
  const page = await openSettings({
    get_settings: settingsReply(config({ stt: { strict_offline: true } })),
  });
  const looks = (selector) => page.eval((s) => [...document.querySelectorAll(s)]
    .filter((e) => e.getClientRects().length).map((e) => {
      const st = getComputedStyle(e);
      const bg = st.backgroundColor.match(/[\d.]+/g).map(Number);
      // Unchecked: a dark box; checked: the theme's cyan (dimmed when disabled).
      const ground = e.checked && e.type === "checkbox"
        ? bg[0] < 40 && bg[1] > 150 && bg[2] > 150
        : ((bg[0] + bg[1] + bg[2]) / 3) * (bg[3] ?? 1) < 80;  // over the dark page
      return { appearance: st.appearance || st.webkitAppearance, dark: ground, disabled: e.disabled };
    }), selector);
  await still(page);
  // The quality switch is disabled while strict offline is on.
  const boxes = await looks("input[type=checkbox]");
  assert.ok(boxes.some((b) => b.disabled), JSON.stringify(boxes));
  for (const b of boxes) assert.deepEqual([b.appearance, b.dark], ["none", true], JSON.stringify(b));
  await tab(page, "Профили");
  await page.waitForText(".card", "Стиль реврайта");
  await still(page);
  const selects = await looks("select");
  assert.equal(selects.length, 2);
  for (const s of selects) assert.deepEqual([s.appearance, s.dark], ["none", true]);
  const radios = await (async () => { await tab(page, "Распознавание"); await still(page); return looks("input[type=radio]"); })();
  for (const r of radios) assert.deepEqual([r.appearance, r.dark], ["none", true]);
});

test("emoji are drawn in colour by the page's own font stack", async () => {
  const page = await browser.open("/index.html#/history", { label: "history", replies: { list_history: [] } });
  const colourful = await page.eval(async () => {
    await document.fonts.ready;
    const family = getComputedStyle(document.documentElement).fontFamily;
    const canvas = document.createElement("canvas");
    canvas.width = 64;
    canvas.height = 64;
    const ctx = canvas.getContext("2d");
    ctx.font = `48px ${family}`;
    ctx.fillStyle = "#000";
    ctx.fillText("🎉", 4, 52);
    const data = ctx.getImageData(0, 0, 64, 64).data;
    let coloured = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
      if (a > 128 && Math.max(r, g, b) - Math.min(r, g, b) > 60) coloured++;
    }
    return { family, coloured };
  });
  assert.match(colourful.family, /Noto Color Emoji/);
  assert.ok(colourful.coloured > 100, JSON.stringify(colourful));
});

test("every field has a name a screen reader can say", async () => {
  const page = await openSettings();
  const unnamed = () => page.eval(() => [...document.querySelectorAll("input, textarea, select, [role=textbox]")]
    .filter((e) => e.type !== "file" && e.type !== "hidden")
    .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute("aria-label") && !e.getAttribute("aria-labelledby"))
    .map((e) => e.outerHTML.slice(0, 80)));
  const found = {};
  await page.click("summary", { text: "Дополнительно — свой ключ" });
  found["Распознавание"] = await unnamed();
  for (const label of ["Управление", "Словарь", "Обработка", "Профили", "Сниппеты"]) {
    await tab(page, label);
    found[label] = await unnamed();
  }
  assert.deepEqual(found, { "Распознавание": [], "Управление": [], "Словарь": [], "Обработка": [],
    "Профили": [], "Сниппеты": [] });
  // The names say what the placeholders say; the layout is the same.
  await tab(page, "Словарь");
  assert.deepEqual(await page.eval(() => [...document.querySelectorAll(".dict-form input")]
    .map((i) => [i.placeholder, i.getAttribute("aria-label")])), [["слышится", "Как слышится"], ["писать", "Как писать"]]);
});
