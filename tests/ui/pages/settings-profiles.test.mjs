// The profiles and snippets tabs, and texts from the user, the store or a
// server shown literally on every tab.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { test } from "../harness/browser.mjs";
import { HOSTILE, config, openBrowser, openSettings, replies, settingsReply }
  from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser?.close());

const profile = (id, name, appMatch, extra = {}) => ({
  id, name, app_match: appMatch, auto_punctuation: true, trailing_period: false,
  manual_punctuation: false, rewrite_style: "casual", rewrite_enabled: null, is_builtin: false,
  ...extra });
const BUILTIN = [profile("default", "По умолчанию", "*", { is_builtin: true }),
                 profile("code", "Редакторы кода", "code", { is_builtin: true,
                                                             rewrite_style: "verbatim" })];
const MINE = profile("0193a7c0-1111-7000-8000-000000000001", "Телеграм", "telegram",
                     { rewrite_style: "business", rewrite_enabled: false, trailing_period: true });

const cards = (page) => page.eval(() => [...document.querySelectorAll("section.card")]
  .filter((c) => !c.hidden).map((c) => c.querySelector("h2").textContent));
const listTexts = (page, n) => page.eval((i) => {
  const card = [...document.querySelectorAll("section.card")].filter((c) => !c.hidden)[i];
  return [...card.querySelectorAll(".dict-list li")].map((li) =>
    [li.className, li.textContent]);
}, n);

test("built-ins are listed without buttons; Мои профили is absent without own profiles", async () => {
  const page = await openSettings(browser, replies({ list_profiles: BUILTIN }), "Профили");
  await page.waitForText(".dict-list", "Редакторы кода");
  assert.deepEqual(await cards(page), ["Новый профиль", "Встроенные"]);
  assert.deepEqual(await listTexts(page, 1), [
    ["", "По умолчанию * · Разговорныйвстроенный"], ["", "Редакторы кода code · Дословновстроенный"]]);
  assert.equal(await page.eval(() =>
    [...document.querySelectorAll("section.card")].at(-1).querySelectorAll("button").length), 0);
  assert.ok(await page.eval(() => [...document.querySelectorAll("p.muted")].some((p) =>
    p.textContent.includes("имени исполняемого файла"))));
});

test("adding: empty fields refused; the new profile is sent with its defaults", async () => {
  const page = await openSettings(browser, replies({
    list_profiles: { $sequence: [BUILTIN, [...BUILTIN, profile("new-id", "Почта", "thunderbird")]] },
  }), "Профили");
  await page.waitForText(".dict-list", "Редакторы кода");
  await page.type("input[placeholder=Название]", "Почта");
  await page.type("input[placeholder^=Идентификатор]", "   ");
  await page.click("button", { text: "Добавить" });
  await page.waitForText(".error-text", "Заполните название и идентификатор приложения.");
  assert.equal((await page.calls("upsert_profile")).length, 0);
  await page.type("input[placeholder^=Идентификатор]", "Thunderbird");
  await page.click("button", { text: "Добавить" });
  await page.waitForText(".dict-list", "thunderbird");
  assert.deepEqual((await page.calls("upsert_profile")).map((c) => c.args.profile), [
    profile("", "Почта", "   Thunderbird")]);
  assert.equal(await page.eval(() => document.querySelector("input[placeholder=Название]").value), "");
  assert.deepEqual(await cards(page), ["Новый профиль", "Мои профили", "Встроенные"]);
});

test("editing an own profile: selects, switches, native refusal shown, cancel", async () => {
  const page = await openSettings(browser, replies({
    list_profiles: [MINE, ...BUILTIN],
    upsert_profile: { $sequence: [
      { $error: "Идентификатор приложения не должен содержать пути или слэши" }, null] },
  }), "Профили");
  await page.waitForText(".dict-list", "Телеграм");
  await page.click(".dict-list button", { text: "Изменить" });
  await page.waitForText("section.card h2", "Изменить профиль");
  assert.deepEqual(await page.eval(() => [...document.querySelectorAll("select")].map((s) => s.value)),
    ["business", "off"]);
  assert.equal((await listTexts(page, 1))[0][0], "dict-row--editing");
  await page.eval(() => {
    const [style, rewrite] = document.querySelectorAll("select");
    style.value = "verbatim";
    style.dispatchEvent(new Event("change"));
    rewrite.value = "inherit";
    rewrite.dispatchEvent(new Event("change"));
  });
  await page.click("label.switch-row", { text: "Точка в конце" });
  await page.type("input[placeholder^=Идентификатор]", "/usr/bin/");
  await page.click("button", { text: "Сохранить" });
  await page.waitForText(".error-text", "Идентификатор приложения не должен содержать пути или слэши");
  await page.screenshot("/tmp/settings-profiles.png");
  const sent = (await page.calls("upsert_profile"))[0].args.profile;
  assert.deepEqual(sent, { ...MINE, app_match: "telegram/usr/bin/", rewrite_style: "verbatim",
                           rewrite_enabled: null, trailing_period: false });
  // The editor keeps the profile for a correction.
  assert.equal(await page.eval(() =>
    document.querySelector("input[placeholder^=Идентификатор]").value), "telegram/usr/bin/");
  await page.click("button", { text: "Отмена" });
  await page.waitForText("section.card h2", "Новый профиль");
  assert.equal(await page.eval(() => document.querySelector(".error-text").hidden), true);
});

test("choosing Включён sends true; deleting the edited profile resets the editor", async () => {
  const other = profile("0193a7c0-2222-7000-8000-000000000002", "Почта", "thunderbird");
  const page = await openSettings(browser, replies({ list_profiles: [MINE, other, ...BUILTIN] }),
                                  "Профили");
  await page.waitForText(".dict-list", "Почта");
  await page.click(".dict-list li:nth-child(1) button", { text: "Изменить" });
  await page.eval(() => {
    const rewrite = document.querySelectorAll("select")[1];
    rewrite.value = "on";
    rewrite.dispatchEvent(new Event("change"));
  });
  // Deleting another profile keeps the editor.
  await page.click(".dict-list li:nth-child(2) button", { text: "Удалить" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "list_profiles").length === 2);
  assert.equal(await page.text("section.card h2"), "Изменить профиль");
  await page.click("button", { text: "Сохранить" });
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "upsert_profile"));
  assert.equal((await page.calls("upsert_profile"))[0].args.profile.rewrite_enabled, true);

  await page.click(".dict-list li:nth-child(1) button", { text: "Изменить" });
  await page.click(".dict-list li:nth-child(1) button", { text: "Удалить" });
  await page.waitForText("section.card h2", "Новый профиль");
  assert.deepEqual((await page.calls("delete_profile")).map((c) => c.args),
    [{ id: other.id }, { id: MINE.id }]);
});

test("a refused delete shows the native text", async () => {
  const page = await openSettings(browser, replies({
    list_profiles: [MINE], delete_profile: { $error: "Встроенный профиль нельзя удалить" },
  }), "Профили");
  await page.click(".dict-list button", { text: "Удалить" });
  await page.waitForText(".error-text", "Встроенный профиль нельзя удалить");
});

test("snippets: blank name sends nothing; trimmed name, body as typed; 80-character preview", async () => {
  const long = "Счёт от {date} — " + "ж".repeat(100);
  const page = await openSettings(browser, replies({
    list_snippets: { $sequence: [[], [{ id: "s1", name: "счёт", body: long, updated_at: 1 }]] },
  }), "Сниппеты");
  await page.waitForText("p.muted", "вставь сниппет\u00a0‹имя›");
  assert.deepEqual(await page.eval(() => [...document.querySelectorAll("code")].map((c) => c.textContent)),
    ["{date}", "{time}", "{date}"]);
  await page.type("textarea", "тело");
  await page.type("input[placeholder=Имя]", "   ");
  await page.click("button", { text: "Сохранить" });
  assert.equal((await page.calls("upsert_snippet")).length, 0);
  assert.equal(await page.eval(() => document.querySelector("textarea").value), "тело");

  await page.eval((b) => {
    document.querySelector("input[placeholder=Имя]").value = "  счёт ";
    document.querySelector("textarea").value = b;
  }, "  " + long + "\n");
  await page.click("button", { text: "Сохранить" });
  await page.waitForText(".snippet-list", "счёт");
  assert.deepEqual((await page.calls("upsert_snippet")).map((c) => c.args),
    [{ name: "счёт", body: "  " + long + "\n" }]);
  assert.equal(await page.text(".snippet-list li p"), "счёт " + [...long].slice(0, 80).join(""));
  assert.equal(await page.eval(() => document.querySelector("textarea").value), "");
  await page.screenshot("/tmp/settings-snippets.png");

  await page.click(".snippet-list button", { text: "Удалить" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "list_snippets").length === 3);
  assert.deepEqual((await page.calls("delete_snippet")).map((c) => c.args), [{ id: "s1" }]);
});

test("a failed snippet save keeps both fields", async () => {
  const page = await openSettings(browser, replies({
    upsert_snippet: { $error: "database is locked" },
  }), "Сниппеты");
  await page.type("input[placeholder=Имя]", "подпись");
  await page.type("textarea", "С уважением");
  await page.click("button", { text: "Сохранить" });
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "upsert_snippet"));
  assert.deepEqual(await page.eval(() => [document.querySelector("input[placeholder=Имя]").value,
                                          document.querySelector("textarea").value]),
    ["подпись", "С уважением"]);
});

test("hostile texts are shown literally on every tab", async () => {
  const hostileConfig = config({ stt_prompt: HOSTILE });
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(hostileConfig, { models_dir: HOSTILE }),
    save_settings: { $error: HOSTILE },
    get_cloud_status: { url: HOSTILE, model: HOSTILE, token_set: true, quality_mode: false },
    set_cloud_credentials: { $error: HOSTILE },
    model_status_for: { $hold: true },
    start_model_download: { $error: HOSTILE },
    list_replacements: [{ id: HOSTILE, heard: HOSTILE, replacement: HOSTILE, is_demo: false,
                          updated_at: 0 }],
    upsert_replacement: { $error: HOSTILE },
    list_profiles: [profile(HOSTILE, HOSTILE, HOSTILE, { rewrite_style: HOSTILE }),
                    profile("b", HOSTILE, HOSTILE, { is_builtin: true })],
    upsert_profile: { $error: HOSTILE },
    list_snippets: [{ id: "1", name: HOSTILE, body: HOSTILE, updated_at: 0 }],
  }));
  const noMarkup = () => page.eval(() => !window.__pwned && !document.querySelector(".page img"));
  await page.waitForText("p", "Модель хранится в " + HOSTILE);
  await page.click("button", { text: "Скачать выбранную модель" });
  await page.waitForText(".error-text", HOSTILE);
  assert.equal(await page.eval(() => document.querySelector("textarea").value), HOSTILE);
  assert.equal(await page.eval(() => document.querySelector(".advanced input").value), HOSTILE);
  await page.click("summary", { text: "Дополнительно" });
  await page.click(".advanced button", { text: "Сохранить" });
  await page.waitForText(".advanced p.muted", HOSTILE);
  assert.ok(await noMarkup());

  await page.click(".tab", { text: "Управление" });
  await page.click(".toolbar button", { text: "Right Alt" });
  await page.waitForText(".error-text", HOSTILE);
  assert.ok(await noMarkup());

  await page.click(".tab", { text: "Словарь" });
  await page.waitForText(".dict-list", HOSTILE + " → " + HOSTILE);
  await page.click(".dict-list button", { text: "Изменить" });
  await page.click(".dict-form button", { text: "Сохранить" });
  await page.waitForText(".error-text", HOSTILE);
  assert.ok(await noMarkup());

  await page.click(".tab", { text: "Профили" });
  await page.waitForText(".dict-list", HOSTILE + " " + HOSTILE + " · " + HOSTILE);
  await page.click(".dict-list button", { text: "Изменить" });
  await page.click("button", { text: "Сохранить" });
  await page.waitForText(".error-text", HOSTILE);
  assert.ok(await noMarkup());

  await page.click(".tab", { text: "Сниппеты" });
  await page.waitForText(".snippet-list", HOSTILE + " " + HOSTILE);
  await page.screenshot("/tmp/settings-hostile.png");
  assert.ok(await noMarkup());
});
