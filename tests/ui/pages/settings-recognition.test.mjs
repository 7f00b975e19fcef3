// The settings page frame and its recognition tab, as a user sees them.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { test } from "../harness/browser.mjs";
import { config, openBrowser, openSettings, patches, readiness, replies, settingsReply }
  from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser?.close());

const titles = (page) => page.eval(() => [...document.querySelectorAll(".option")].map((o) =>
  [...o.querySelectorAll(".option__title > *")].filter((e) => !e.hidden).map((e) => e.textContent)));
const warnTitles = (page) => page.eval(() =>
  [...document.querySelectorAll(".option .badge--warn")].filter((b) => !b.hidden)
    .map((b) => [b.closest(".option").dataset.size, b.textContent, b.title]));
// The check box of the switch row whose text holds text: [checked, disabled].
const switchState = (page, text) => page.eval((t) => {
  const input = [...document.querySelectorAll("label.switch-row")]
    .find((l) => l.textContent.includes(t))?.querySelector("input");
  return input ? [input.checked, input.disabled] : null;
}, text);
const shown = (page, selector, text) => page.eval((s, t) =>
  [...document.querySelectorAll(s)].some((e) => e.textContent.includes(t) &&
    e.getClientRects().length > 0), selector, text);

test("the page shows Загрузка… until the settings arrive, then the header and six tabs", async () => {
  const page = await browser.open("/index.html#/settings", { label: "settings",
    replies: replies({ get_settings: { $hold: true } }) });
  await page.waitForText("main.page", "Загрузка…");
  await page.release("get_settings", settingsReply(config(), { db_degraded: true }));
  await page.waitForText("h1", "Орлиск — Настройки");
  assert.deepEqual(await page.texts(".tab"),
    ["Распознавание", "Управление", "Словарь", "Обработка", "Профили", "Сниппеты"]);
  assert.deepEqual(await page.eval(() => [...document.querySelectorAll(".tab")]
    .map((t) => t.getAttribute("aria-selected"))), ["true", "false", "false", "false", "false", "false"]);
  assert.ok(await shown(page, ".banner--warn", "База данных недоступна"));
  await page.screenshot("/tmp/settings-recognition-top.png");
});

test("pause button and paused-changed from the tray", async () => {
  const page = await openSettings(browser, replies({
    get_settings: { $sequence: [settingsReply(config()), settingsReply(config({ paused: true })),
                                settingsReply(config())] },
  }));
  await page.waitForText(".settings-header button", "Пауза");
  assert.equal(await shown(page, ".banner--warn", "База"), false);
  await page.click(".settings-header button", { text: "Пауза" });
  await page.waitForText(".settings-header button", "Возобновить");
  assert.deepEqual(await page.calls("set_paused"), [{ cmd: "set_paused", args: { paused: true } }]);
  await page.emit("paused-changed", false);
  await page.waitFor(() => document.querySelector(".settings-header button").textContent === "Пауза");
  assert.equal(await page.eval(() => document.querySelector(".settings-header button").className),
    "btn--ghost");
});

test("model cards: readiness, speed badges with their tooltips, the models folder", async () => {
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(config(), { perf_threads: 4 }),
    model_status_for: readiness({ tiny: true, small: true }),
  }));
  await page.waitForText(".option", "не скачана");
  assert.deepEqual(await titles(page), [
    ["Tiny", "скачана"], ["Base", "не скачана"], ["Small", "скачана", "⚠ медленно на этом ПК"],
    ["Medium", "не скачана", "⚠ медленно на этом ПК"]]);
  assert.deepEqual(await warnTitles(page), [
    ["small", "⚠ медленно на этом ПК", "Оценка по железу — уточнится после первой диктовки"],
    ["medium", "⚠ медленно на этом ПК", "Оценка по железу — уточнится после первой диктовки"]]);
  assert.ok(await shown(page, "p", "Модель хранится в /home/user/.local/share/Orlisk/models."));
  assert.equal(await page.eval(() => document.querySelector(".option--active").dataset.size), "tiny");
  // The configured model is ready: no download button.
  assert.equal(await shown(page, "button", "Скачать выбранную модель"), false);
});

test("measured speeds: own factor measured, others scaled; none slow with 8 cores", async () => {
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(config({ perf_rtf: { tiny: 0.1, medium: 4.1 } }),
                                { perf_threads: 8 }),
    model_status_for: readiness({}),
  }));
  await page.waitForText(".option", "не скачана");
  assert.deepEqual(await warnTitles(page), [
    ["medium", "⚠ ~41с на фразу 10с", "Замерено на этом компьютере"]]);
  // While readiness of the configured model is pending or false the button shows.
  assert.ok(await shown(page, "button", "Скачать выбранную модель"));
});

test("choosing a slow model asks in the page; Отмена sends nothing, ОК saves", async () => {
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(config(), { perf_threads: 4 }),
    save_settings: settingsReply(config({ stt: { model: "medium" } }), { perf_threads: 4 }),
  }));
  await page.click(".option[data-size=medium]");
  await page.waitFor(() => !!document.querySelector(".confirm-box"));
  assert.equal(await page.text(".confirm-text"),
    "На этом компьютере модель «medium» медленная: медленно на этом ПК.\n\n" +
    "Всё равно выбрать? Это будет медленно — для скорости возьмите Tiny или облако.");
  await page.screenshot("/tmp/settings-confirm.png");
  await page.click(".confirm-box button", { text: "Отмена" });
  await page.waitFor(() => !document.querySelector(".confirm-box"));
  assert.deepEqual(await patches(page), []);
  assert.equal(await page.eval(() => document.querySelector("input[value=tiny]").checked), true);

  // The configured model again: nothing at all.
  await page.click(".option[data-size=tiny]");
  await page.click(".option[data-size=medium]");
  await page.click(".confirm-box button", { text: "ОК" });
  await page.waitFor(() => document.querySelector(".option--active")?.dataset.size === "medium");
  assert.deepEqual(await patches(page), [{ stt_model: "medium" }]);
  // A fast model needs no question.
  await page.click(".option[data-size=base]");
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 2);
  assert.deepEqual((await patches(page))[1], { stt_model: "base" });
});

// Opened by a click on an option's text, the question takes the focus from
// the control behind it (WebKit focuses a label's control after the click):
// Esc closes it, Tab stays inside it, and no key reaches the page behind
// (where Space would save strict offline) while it is open.
test("the question holds the keyboard: opened from an option's text, Esc and Tab stay with it", async () => {
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(config(), { perf_threads: 4 }),
    save_settings: settingsReply(config({ stt: { model: "small" } }), { perf_threads: 4 }),
  }));
  const focus = () => page.eval(() => {
    const a = document.activeElement;
    // A pointer on a tab behind the question reaches the question, not the tab.
    const tab = document.querySelector(".tab").getBoundingClientRect();
    const hit = document.elementFromPoint(tab.left + tab.width / 2, tab.top + tab.height / 2);
    return { inDialog: !!a?.closest(".confirm-box"), text: a?.textContent ?? null,
             behindCovered: !hit?.closest(".tab") };
  });
  const question = () => page.eval(() => !!document.querySelector(".confirm-box"));

  await page.click(".option[data-size=medium] .option__title span", { text: "Medium" });
  await page.waitFor(() => document.activeElement?.closest(".confirm-box"));
  await new Promise((r) => setTimeout(r, 300));  // the click is long over
  assert.deepEqual(await focus(), { inDialog: true, text: "ОК", behindCovered: true });
  await page.shot("settings-confirm-open");
  await page.keys("Escape");
  await page.waitFor(() => !document.querySelector(".confirm-box"));
  assert.deepEqual(await patches(page), []);
  assert.equal(await page.eval(() => document.querySelector("input[value=tiny]").checked), true);

  // Tab only moves between the question's buttons; Space there answers it
  // and reaches nothing behind it.
  await page.click(".option[data-size=small] .option__body .muted");
  await page.waitFor(() => document.activeElement?.closest(".confirm-box"));
  const seen = [];
  for (let i = 0; i < 5; i++) {
    await page.keys("Tab");
    seen.push(await focus());
  }
  assert.deepEqual(seen.map((f) => [f.inDialog, f.text]),
    [[true, "Отмена"], [true, "ОК"], [true, "Отмена"], [true, "ОК"], [true, "Отмена"]]);
  await page.keys("Space");
  await page.waitFor(() => !document.querySelector(".confirm-box"));
  assert.deepEqual(await patches(page), []);
  assert.deepEqual(await switchState(page, "Строго офлайн"), [false, false]);

  // Esc is heard wherever the focus is.
  await page.click(".option[data-size=medium] .option__title span", { text: "Medium" });
  await page.waitFor(() => document.activeElement?.closest(".confirm-box"));
  await page.eval(() => document.activeElement.blur());
  await page.keys("Escape");
  await page.waitFor(() => !document.querySelector(".confirm-box"));
  assert.equal(await question(), false);
  assert.deepEqual(await patches(page), []);

  // ОК by the keyboard saves the choice.
  await page.click(".option[data-size=small] .option__title span", { text: "Small" });
  await page.waitFor(() => document.activeElement?.textContent === "ОК");
  await page.keys("Enter");
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "save_settings"));
  assert.deepEqual(await patches(page), [{ stt_model: "small" }]);
});

// Shift+Tab went ОК → Отмена → the box itself → an unnamed element outside
// the page, where Enter did nothing: this engine reports the key of
// Shift+Tab as "Unidentified", which the question's check of "Tab" missed.
test("Shift+Tab goes round the question's two buttons as Tab does, from a real keyboard too", async () => {
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(config(), { perf_threads: 4 }),
    save_settings: settingsReply(config({ stt: { model: "small" } }), { perf_threads: 4 }),
  }));
  const focusIs = (text) => page.waitFor((t) => {
    const a = document.activeElement;
    return a?.closest(".confirm-box") && a.textContent === t;
  }, text);
  const ask = async () => {
    await page.click(".option[data-size=small] .option__title span", { text: "Small" });
    await focusIs("ОК");
  };
  const presses = [
    [() => page.xkeys("shift+Tab"), "Отмена"], [() => page.xkeys("shift+Tab"), "ОК"],
    [() => page.xkeys("shift+Tab"), "Отмена"], [() => page.keys("Shift", "Tab"), "ОК"],
    [() => page.keys("Shift", "Tab"), "Отмена"], [() => page.xkeys("Tab"), "ОК"],
    [() => page.xkeys("Tab"), "Отмена"],
  ];
  await ask();
  for (const [press, expected] of presses) {
    await press();
    await focusIs(expected);
  }
  // Enter answers the button reached: Отмена sends nothing, ОК saves.
  await page.xkeys("Return");
  await page.waitFor(() => !document.querySelector(".confirm-box"));
  assert.deepEqual(await patches(page), []);
  await ask();
  await page.xkeys("shift+Tab", "shift+Tab");
  await focusIs("ОК");
  await page.xkeys("Return");
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "save_settings"));
  assert.deepEqual(await patches(page), [{ stt_model: "small" }]);
});

test("strict offline: ОК switches to tiny too, Отмена keeps the model, off never asks", async () => {
  const medium = config({ stt: { model: "medium" } });
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(medium, { perf_threads: 4 }),
    save_settings: settingsReply(medium, { perf_threads: 4 }),
    model_status_for: readiness({ medium: true }),
  }));
  await page.click("label.switch-row", { text: "Строго офлайн" });
  await page.waitForText(".confirm-text", "В офлайне текущая модель «medium» медленная (медленно на этом ПК).");
  assert.equal(await page.text(".confirm-text"),
    "В офлайне текущая модель «medium» медленная (медленно на этом ПК).\n\n" +
    "Переключиться на быструю Tiny вместе с офлайном?\n" +
    "ОК — включить офлайн и Tiny. Отмена — включить офлайн, оставить модель.");
  await page.click(".confirm-box button", { text: "ОК" });
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "save_settings"));
  await page.click("label.switch-row", { text: "Строго офлайн" });
  await page.click(".confirm-box button", { text: "Отмена" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 2);
  assert.deepEqual(await patches(page), [{ strict_offline: true, stt_model: "tiny" },
                                         { strict_offline: true }]);
  // The replies kept strict offline off, so the switch shows off again.
  assert.deepEqual(await switchState(page, "Строго офлайн"), [false, false]);

  await page.setReply("save_settings", settingsReply(config({ stt: { model: "medium",
    strict_offline: true } }), { perf_threads: 4 }));
  await page.click("label.switch-row", { text: "Строго офлайн" });
  await page.click(".confirm-box button", { text: "Отмена" });
  await page.waitFor(() => [...document.querySelectorAll("label.switch-row")]
    .find((l) => l.textContent.includes("Режим качества")).querySelector("input").disabled);
  assert.deepEqual(await switchState(page, "Строго офлайн"), [true, false]);
  await page.click("label.switch-row", { text: "Строго офлайн" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 4);
  assert.deepEqual((await patches(page))[3], { strict_offline: false });
  assert.equal(await page.eval(() => !!document.querySelector(".confirm-box")), false);
});

test("quality mode note and streaming switch save their keys", async () => {
  const page = await openSettings(browser, replies({
    save_settings: { $sequence: [settingsReply(config({ stt: { quality_mode: true } })),
                                 { $error: "failed to read config: Permission denied" }] },
  }));
  assert.ok(await shown(page, "p", "Включите «Режим качества» выше"));
  await page.click("label.switch-row", { text: "Режим качества" });
  await page.waitFor(() => ![...document.querySelectorAll("p")].some((p) =>
    p.textContent.includes("Включите «Режим качества»") && p.getClientRects().length));
  await page.click("label.switch-row", { text: "Потоковое распознавание" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 2);
  assert.deepEqual(await patches(page), [{ quality_mode: true }, { streaming_enabled: true }]);
  // The failed save is dropped: the switch shows the saved value again.
  await page.waitFor(() => ![...document.querySelectorAll("label.switch-row")]
    .find((l) => l.textContent.includes("Потоковое")).querySelector("input").checked);
});

test("download: progress, completion and a failure without text", async () => {
  const page = await openSettings(browser, replies({
    model_status_for: readiness({}, 8),
  }));
  await page.click("button", { text: "Скачать выбранную модель" });
  await page.waitForText(".download-row button", "Скачивание… 0%");
  assert.equal(await page.eval(() => document.querySelector(".download-row button").disabled), true);
  await page.emit("model-download-progress",
    { downloaded_bytes: 10, total_bytes: 20, percent: 42, phase: "downloading" });
  await page.waitForText(".download-row button", "Скачивание… 42%");
  assert.equal(await page.eval(() => document.querySelector(".progress-fill").style.width), "42%");
  await page.screenshot("/tmp/settings-download.png");
  // A second press while it runs starts nothing.
  await page.eval(() => document.querySelector(".download-row button").click());
  await page.emit("model-download-complete", { ok: false, error: null });
  await page.waitForText(".error-text", "Не удалось скачать модель");
  assert.equal(await page.text(".download-row button"), "Скачать выбранную модель");
  assert.equal((await page.calls("start_model_download")).length, 1);

  await page.setReply("model_status_for", readiness({ tiny: true }));
  await page.click("button", { text: "Скачать выбранную модель" });
  await page.emit("model-download-complete", { ok: true, error: null });
  await page.waitFor(() => document.querySelector(".download-row").hidden);
  assert.equal(await shown(page, ".error-text", "Не удалось"), false);
});

test("a download that fails to start shows its error", async () => {
  const page = await openSettings(browser, replies({
    model_status_for: readiness({}),
    start_model_download: { $error: "download failed: HTTP 404 for https://x/tiny.bin" },
  }));
  await page.click("button", { text: "Скачать выбранную модель" });
  await page.waitForText(".error-text", "download failed: HTTP 404 for https://x/tiny.bin");
  assert.equal(await page.text(".download-row button"), "Скачать выбранную модель");
});

test("endpoint: fields show the stored address without a key, save, clear key", async () => {
  const stored = { url: "https://stt.example.org/v1", model: "whisper-large", token_set: false,
                   quality_mode: false };
  const page = await openSettings(browser, replies({
    get_cloud_status: stored,
    set_cloud_credentials: { $sequence: [{ ...stored, url: "https://stt.example.org", token_set: true },
                                         { $error: "failed to store STT token in keyring" }] },
    clear_cloud_token: stored,
  }));
  await page.click("summary", { text: "Дополнительно — свой ключ" });
  const fields = () => page.eval(() => [...document.querySelectorAll(".advanced input")]
    .map((i) => [i.type, i.value, i.placeholder]));
  await page.waitFor(() => document.querySelector(".advanced input").value !== "");
  assert.deepEqual(await fields(page), [
    ["text", "https://stt.example.org/v1", "https://api.example.com"],
    ["text", "whisper-large", "имя модели"],
    ["password", "", "API-ключ"]]);
  // Under the address: how it is written (the clients add "/v1/..." themselves).
  assert.equal(await page.text(".advanced .field-note"),
    "Адрес сервиса без «/v1» в конце: пути «/v1/…» программа добавит сама. " +
    "Адрес с «/v1» тоже подойдёт — он сохранится без него.");
  assert.ok(await shown(page, ".meta-list", "не задан"));
  assert.equal(await shown(page, "button", "Удалить ключ"), false);

  // A new key after the key was removed keeps the stored address.
  await page.type(".advanced input[type=password]", "  sk-new  ");
  await page.click(".advanced button", { text: "Сохранить" });
  await page.waitForText(".advanced p.muted", "Сохранено.");
  assert.deepEqual((await page.calls("set_cloud_credentials"))[0].args,
    { url: "https://stt.example.org/v1", model: "whisper-large", token: "sk-new" });
  // The field shows the address as stored: without its "/v1".
  assert.deepEqual(await fields(page), [
    ["text", "https://stt.example.org", "https://api.example.com"],
    ["text", "whisper-large", "имя модели"],
    ["password", "", "Ключ сохранён — введите новый, чтобы заменить"]]);
  assert.ok(await shown(page, ".meta-list", "сохранён ✓"));
  await page.screenshot("/tmp/settings-endpoint.png");

  // Spaces only: the stored key is kept (null); the failure replaces "Сохранено.".
  await page.type(".advanced input[type=password]", "   ");
  await page.click(".advanced button", { text: "Сохранить" });
  await page.waitForText(".advanced p.muted", "failed to store STT token in keyring");
  assert.equal((await page.calls("set_cloud_credentials"))[1].args.token, null);

  await page.click(".advanced button", { text: "Удалить ключ" });
  await page.waitForText(".meta-list", "не задан");
  assert.equal((await page.calls("clear_cloud_token")).length, 1);
  assert.equal(await shown(page, "button", "Удалить ключ"), false);
});

test("vocabulary: cut at 780 bytes keeping the caret, counter, save", async () => {
  const page = await openSettings(browser, replies({
    save_settings: { $sequence: [settingsReply(config({ stt_prompt: "x" })),
                                 { $error: "invalid config: stt_prompt" }] },
  }));
  const area = "textarea";
  await page.waitForText(".byte-counter", "0 / 780 байт");
  // Pasting a long Cyrillic text keeps its beginning, whole characters only.
  await page.eval((s) => {
    const t = document.querySelector(s);
    t.focus();
    t.value = "я".repeat(395) + "конец";
    t.setSelectionRange(t.value.length, t.value.length);
    t.dispatchEvent(new Event("input", { bubbles: true }));
  }, area);
  assert.equal(await page.eval((s) => document.querySelector(s).value, area), "я".repeat(390));
  assert.equal(await page.text(".byte-counter"), "780 / 780 байт");
  // Typing at the end adds nothing.
  await page.type(area, "ж");
  assert.equal(await page.eval((s) => document.querySelector(s).value.length, area), 390);
  // Typing in the middle keeps the new letter and drops from the end; the
  // caret stays just after it.
  await page.eval((s) => document.querySelector(s).setSelectionRange(10, 10), area);
  await page.keys("a");
  assert.deepEqual(await page.eval((s) => {
    const t = document.querySelector(s);
    return [t.value.slice(8, 12), t.selectionStart, t.value.length,
            new TextEncoder().encode(t.value).length];
  }, area), ["яяaя", 11, 390, 779]);

  await page.click("section.card:has(textarea) button", { text: "Сохранить" });
  await page.waitForText("p.muted", "Сохранено.");
  assert.equal((await patches(page))[0].stt_prompt.length, 390);
  await page.click("section.card:has(textarea) button", { text: "Сохранить" });
  await page.waitForText("p.muted", "invalid config: stt_prompt");
});

test("leaving the tab discards typed input; coming back starts over", async () => {
  const page = await openSettings(browser, replies({
    get_cloud_status: { url: null, model: "whisper-1", token_set: false, quality_mode: false },
  }));
  await page.click("summary", { text: "Дополнительно — свой ключ" });
  await page.type(".advanced input[type=password]", "secret");
  await page.type("textarea", "термин");
  await page.click(".tab", { text: "Обработка" });
  await page.click(".tab", { text: "Распознавание" });
  await page.waitFor(() => !!document.querySelector("textarea"));
  assert.equal(await page.eval(() => document.querySelector("textarea").value), "");
  assert.equal(await page.eval(() => document.querySelector(".advanced input[type=password]").value), "");
  assert.equal(await page.eval(() => document.querySelector(".advanced").open), false);
});

// An address the clients could never send to ("ftp://x", "https://"), or
// one without its scheme, which would go out by plain http with the key, is
// refused by the native side before anything is stored, the key included;
// the page says why in Russian under the address, with the native text below.
test("a refused address is told under its field in Russian, the native text below it", async () => {
  const cases = [
    ["127.0.0.1:18611/v1", "cloud address does not start with https:// or http://",
      "Напишите адрес сервиса целиком, начиная с «https://» (с «http://» — только для своего сервера)."],
    ["ftp://x", "cloud address scheme is not http or https",
      "Адрес сервиса должен начинаться с «https://» (или «http://»)."],
    ["https://", "cloud address has no host",
      "В адресе сервиса нет имени сервера: например, «https://api.example.com»."],
    ["https://stt .example", "cloud address contains a space or a control character",
      "В адресе сервиса есть пробел или невидимый символ — уберите его."],
  ];
  const saved = { url: "https://stt.example.org", model: "whisper-1", token_set: true, quality_mode: false };
  const page = await openSettings(browser, replies({
    set_cloud_credentials: { $sequence: [...cases.map(([, error]) => ({ $error: error })),
                                         { $error: "failed to store STT token in keyring" }, saved] },
  }));
  await page.click("summary", { text: "Дополнительно — свой ключ" });
  const told = () => page.eval(() => {
    const url = document.querySelector(".advanced input[type=text]");
    const box = document.getElementById("cloud-url-error");
    return {
      under: url.nextElementSibling === box,
      shown: !box.hidden,
      lines: [...box.querySelectorAll("p")].map((p) => [p.className, p.textContent]),
      invalid: url.getAttribute("aria-invalid"),
      described: url.getAttribute("aria-describedby"),
      message: [...document.querySelectorAll(".advanced p.muted")].filter((p) => !p.hidden)
        .map((p) => p.textContent).filter((t) => !t.startsWith("Для энтузиастов")),
    };
  });
  for (const [i, [address, error, title]] of cases.entries()) {
    await page.eval((a) => { document.querySelector(".advanced input[type=text]").value = a; }, address);
    await page.type(".advanced input[type=password]", "sk-1");
    await page.click(".advanced button", { text: "Сохранить" });
    await page.waitFor((n) => window.__standin.calls.filter((c) => c.cmd === "set_cloud_credentials").length === n,
      i + 1);
    await page.waitFor((t) => document.querySelector("#cloud-url-error .error-text")?.textContent === t, title);
    assert.deepEqual(await told(), { under: true, shown: true,
      lines: [["error-text", title], ["error-detail", error]], invalid: "true",
      described: "cloud-url-error cloud-url-note", message: [] }, address);
    if (i === 0) await page.shot("settings-endpoint-no-scheme");
    // The typed key stays for the next try.
    assert.equal(await page.eval(() => document.querySelector(".advanced input[type=password]").value), "sk-1");
    await page.eval(() => { document.querySelector(".advanced input[type=password]").value = ""; });
  }
  await page.shot("settings-endpoint-refused");
  // Another failure goes to the message line, as it came; the address is
  // no longer marked.
  await page.click(".advanced button", { text: "Сохранить" });
  await page.waitForText(".advanced p.muted", "failed to store STT token in keyring");
  assert.deepEqual(await told(), { under: true, shown: false, lines: [], invalid: null,
    described: "cloud-url-note", message: ["failed to store STT token in keyring"] });
  // The address written whole is taken, and shown as stored.
  await page.eval(() => { document.querySelector(".advanced input[type=text]").value = "https://stt.example.org/v1"; });
  await page.click(".advanced button", { text: "Сохранить" });
  await page.waitForText(".advanced p.muted", "Сохранено.");
  assert.equal((await page.calls("set_cloud_credentials"))[cases.length + 1].args.url, "https://stt.example.org/v1");
  assert.equal(await page.eval(() => document.querySelector(".advanced input[type=text]").value), "https://stt.example.org");
  assert.deepEqual((await told()).message, ["Сохранено."]);
});

// In the 900×600 settings window the answer under the endpoint's Сохранить
// appeared below the visible area, so a click seemed to do nothing: each
// answer to a click is scrolled into view.
test("the answer to a click is scrolled into view in the 900×600 window", async () => {
  await browser.setSize(900, 600);
  try {
    const page = await openSettings(browser, replies({
      set_cloud_credentials: { $sequence: [{ url: "https://stt.example.org", model: "whisper-1", token_set: true,
                                             quality_mode: false },
                                           { $error: "cloud address has no host" }] },
      save_settings: settingsReply(config({ stt_prompt: "термины" })),
    }));
    const seen = (selector, text) => page.eval((s, t) => {
      const e = [...document.querySelectorAll(s)].find((x) => x.textContent === t && !x.hidden);
      if (!e) return null;
      const r = e.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight;
    }, selector, text);
    const answered = async (button, selector, text) => {
      await page.eval(() => window.scrollTo(0, 0));
      await page.click(button.selector, { text: button.text });
      await page.waitFor((s, t) => [...document.querySelectorAll(s)].some((x) => x.textContent === t && !x.hidden),
        selector, text);
      assert.equal(await seen(selector, text), true, `${text} in view`);
    };
    await page.click("summary", { text: "Дополнительно — свой ключ" });
    await page.type(".advanced input[type=text]", "https://stt.example.org");
    await answered({ selector: ".advanced button", text: "Сохранить" }, ".advanced p.muted", "Сохранено.");
    await page.shot("settings-endpoint-answer-in-view");
    await answered({ selector: ".advanced button", text: "Сохранить" }, "#cloud-url-error .error-detail",
      "cloud address has no host");
    await answered({ selector: "section.card:has(textarea) button", text: "Сохранить" },
      "section.card:has(textarea) p.muted", "Сохранено.");
    // A failure of the dictionary's form, too.
    await page.click(".tab", { text: "Словарь" });
    await answered({ selector: ".dict-form button", text: "Добавить" }, ".error-text", "Заполните оба поля.");
  } finally {
    await browser.setSize(900, 1000);
  }
});
