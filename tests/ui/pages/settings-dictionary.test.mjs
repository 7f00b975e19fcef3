// The dictionary and pipeline tabs.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { test } from "../harness/browser.mjs";
import { config, openBrowser, openSettings, patches, replies, settingsReply }
  from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser?.close());

const entry = (id, heard, replacement, isDemo = false) =>
  ({ id, heard, replacement, is_demo: isDemo, updated_at: 1700000000000 });
const LIST = [entry("1", "джира", "Jira", true), entry("2", "ёлка", "Ёлка")];

const rows = (page) => page.eval(() => [...document.querySelectorAll(".dict-list li")]
  .map((li) => [li.className, li.querySelector(".dict-pair")?.textContent ?? li.textContent]));
const fields = (page) => page.eval(() => [...document.querySelectorAll(".dict-form input")]
  .map((i) => i.value));
const callCount = (page, cmd) => page.eval((c) =>
  window.__standin.calls.filter((x) => x.cmd === c).length, cmd);

// The headings of the cards that show a failure line.
const errorCards = (page) => page.eval(() => [...document.querySelectorAll(".error-text")]
  .filter((e) => !e.hidden).map((e) => e.closest(".card").querySelector("h2").textContent));

// Chooses a file in the hidden chooser as the file dialog would.
const choose = (page, name, text, size) => page.eval((n, t, s) => {
  const input = document.querySelector("input[type=file]");
  const body = s ? new Uint8Array(s).fill(32) : t;
  const dt = new DataTransfer();
  dt.items.add(new File([body], n, { type: "application/json" }));
  input.files = dt.files;
  input.dispatchEvent(new Event("change", { bubbles: true }));
  return input.accept;
}, name, text, size ?? 0);

test("list with demo badge; add trims; empty fields refused", async () => {
  const page = await openSettings(browser, replies({
    list_replacements: { $sequence: [LIST, [...LIST, entry("3", "кубер", "Kubernetes")]] },
  }), "Словарь");
  await page.waitForText(".dict-list", "джира");
  assert.deepEqual(await rows(page), [["", "джира → Jirademo"], ["", "ёлка → Ёлка"]]);
  await page.click(".dict-form button", { text: "Добавить" });
  await page.waitForText(".error-text", "Заполните оба поля.");
  await page.type(".dict-form input[placeholder=слышится]", "   ");
  await page.type(".dict-form input[placeholder=писать]", "Kubernetes");
  await page.click(".dict-form button", { text: "Добавить" });
  assert.equal(await callCount(page, "upsert_replacement"), 0);

  await page.type(".dict-form input[placeholder=слышится]", " кубер ");
  await page.type(".dict-form input[placeholder=писать]", "  ");
  await page.click(".dict-form button", { text: "Добавить" });
  await page.waitForText(".dict-list", "кубер");
  assert.deepEqual((await page.calls("upsert_replacement")).map((c) => c.args),
    [{ id: null, heard: "кубер", replacement: "Kubernetes" }]);
  assert.deepEqual(await fields(page), ["", ""]);
  assert.equal(await page.eval(() => document.querySelector(".error-text").hidden), true);
  await page.screenshot("/tmp/settings-dictionary.png");
});

test("edit sends the id; a failed save shows its text; cancel leaves editing", async () => {
  const page = await openSettings(browser, replies({
    list_replacements: LIST,
    upsert_replacement: { $sequence: [{ $error: "UNIQUE constraint failed" }, null] },
  }), "Словарь");
  await page.waitForText(".dict-list", "ёлка");
  await page.click(".dict-list li:nth-child(2) button", { text: "Изменить" });
  assert.deepEqual(await fields(page), ["ёлка", "Ёлка"]);
  assert.deepEqual((await rows(page)).map((r) => r[0]), ["", "dict-row--editing"]);
  assert.ok(await page.eval(() => [...document.querySelectorAll(".dict-form button")]
    .map((b) => b.hidden ? "" : b.textContent).join("|") === "Сохранить|Отмена"));
  await page.click(".dict-form button", { text: "Сохранить" });
  await page.waitForText(".error-text", "UNIQUE constraint failed");
  await page.click(".dict-form button", { text: "Сохранить" });
  await page.waitFor(() => document.querySelector(".dict-form button").textContent === "Добавить");
  assert.deepEqual((await page.calls("upsert_replacement")).map((c) => c.args), [
    { id: "2", heard: "ёлка", replacement: "Ёлка" }, { id: "2", heard: "ёлка", replacement: "Ёлка" }]);

  await page.click(".dict-list li:nth-child(1) button", { text: "Изменить" });
  await page.click(".dict-form button", { text: "Отмена" });
  assert.deepEqual(await fields(page), ["", ""]);
  assert.deepEqual((await rows(page)).map((r) => r[0]), ["", ""]);
});

test("deleting the edited entry empties the form; deleting another keeps it", async () => {
  const page = await openSettings(browser, replies({ list_replacements: LIST }), "Словарь");
  await page.waitForText(".dict-list", "ёлка");
  await page.click(".dict-list li:nth-child(2) button", { text: "Изменить" });
  await page.click(".dict-list li:nth-child(1) button", { text: "Удалить" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "list_replacements").length === 2);
  assert.deepEqual(await fields(page), ["ёлка", "Ёлка"]);
  await page.click(".dict-list li:nth-child(2) button", { text: "Удалить" });
  await page.waitFor(() => document.querySelector(".dict-form button").textContent === "Добавить");
  assert.deepEqual(await fields(page), ["", ""]);
  assert.deepEqual((await page.calls("delete_replacement")).map((c) => c.args), [{ id: "1" }, { id: "2" }]);
});

test("an empty list shows Словарь пуст.", async () => {
  const page = await openSettings(browser, replies(), "Словарь");
  await page.waitForText(".dict-list", "Словарь пуст.");
});

test("export offers the list as orlisk-dictionary.json; importing it sends it back unchanged", async () => {
  const page = await openSettings(browser, replies({ list_replacements: LIST }), "Словарь");
  await page.waitForText(".dict-list", "ёлка");
  // What the page hands to the native side's download: the link it clicks.
  await page.eval(() => {
    window.__offered = [];
    const blobs = new Map();
    const make = URL.createObjectURL;
    URL.createObjectURL = (blob) => {
      const url = make(blob);
      blobs.set(url, blob);
      return url;
    };
    HTMLAnchorElement.prototype.click = function () {
      const a = this;
      const blob = blobs.get(a.href);
      window.__offered.push(blob.text().then((text) =>
        ({ name: a.download, type: blob.type, scheme: a.href.slice(0, 5), text })));
    };
  });
  await page.click("button", { text: "Экспорт JSON" });
  await page.waitFor(() => window.__offered.length === 1);
  const offered = await page.eval(() => window.__offered[0]);
  assert.equal(offered.name, "orlisk-dictionary.json");
  assert.equal(offered.type, "application/json");
  assert.equal(offered.scheme, "blob:");
  assert.equal(offered.text, JSON.stringify(LIST, null, 2));
  assert.equal((await page.calls("list_replacements")).length, 2);

  assert.equal(await choose(page, "orlisk-dictionary.json", offered.text), "application/json");
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "import_replacements"));
  assert.deepEqual((await page.calls("import_replacements")).map((c) => c.args), [{ items: LIST }]);
  // The same file chosen again is a new choice.
  await choose(page, "orlisk-dictionary.json", offered.text);
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "import_replacements").length === 2);
});

test("import failures: an object, not JSON, too large, the command's error; success clears", async () => {
  const page = await openSettings(browser, replies({
    list_replacements: LIST,
    import_replacements: { $sequence: [{ $error: "failed to import replacements" }, null] },
  }), "Словарь");
  await page.waitForText(".dict-list", "ёлка");
  await choose(page, "x.json", '{"heard": "a"}');
  await page.waitForText(".error-text", "Импорт не удался: Error: Ожидался массив замен");
  await choose(page, "x.json", "не json");
  await page.waitForText(".error-text", "Импорт не удался: SyntaxError: ");
  await choose(page, "big.json", null, 6 * 1024 * 1024);
  await page.waitForText(".error-text", "Импорт не удался: файл больше 5 МБ — это не похоже на словарь.");
  assert.equal(await callCount(page, "import_replacements"), 0);
  await choose(page, "x.json", "[]");
  await page.waitForText(".error-text", "Импорт не удался: failed to import replacements");
  // The failure stands in the card of the button that was pressed, not a
  // screen above it in the form's card.
  assert.deepEqual(await errorCards(page), ["Экспорт / импорт"]);
  await page.shot("settings-dictionary-import-failed");
  await choose(page, "x.json", "[]");
  await page.waitFor(() => [...document.querySelectorAll(".error-text")].every((e) => e.hidden));
});

test("a form failure stays under the form; an import failure beside Импорт JSON", async () => {
  const page = await openSettings(browser, replies({
    list_replacements: LIST,
  }), "Словарь");
  await page.waitForText(".dict-list", "ёлка");
  await page.click("button", { text: "Добавить" });
  await page.waitForText(".error-text", "Заполните оба поля.");
  assert.deepEqual(await errorCards(page), ["Словарь замен"]);
  await choose(page, "x.json", "{}");
  await page.waitForText(".error-text", "Ожидался массив замен");
  assert.deepEqual(await errorCards(page), ["Словарь замен", "Экспорт / импорт"]);
  assert.deepEqual(await page.eval(() => [...document.querySelectorAll(".error-text")]
    .filter((e) => !e.hidden).map((e) => e.textContent)),
    ["Заполните оба поля.", "Импорт не удался: Error: Ожидался массив замен"]);
});

test("pipeline: switches save their keys and show the saved values", async () => {
  const page = await openSettings(browser, replies({
    save_settings: { $sequence: [
      settingsReply(config({ postprocess: { remove_fillers: false } })),
      settingsReply(config({ postprocess: { remove_fillers: false, auto_capitalize: false } })),
      { $error: "failed to read config: Permission denied" },
      settingsReply(config({ postprocess: { remove_fillers: false, auto_capitalize: false },
                             manual_punctuation: true })),
    ] },
  }), "Обработка");
  const states = () => page.eval(() => [...document.querySelectorAll("label.switch-row input")]
    .map((i) => i.checked));
  assert.deepEqual(await states(), [true, true, true, false, false]);
  for (const label of ["Убирать слова-паразиты", "Заглавная в начале", "Восстанавливать «ё»",
                       "Ручная пунктуация"]) {
    const before = await callCount(page, "save_settings");
    await page.click("label.switch-row", { text: label });
    await page.waitFor((n) => window.__standin.calls.filter((c) => c.cmd === "save_settings")
      .length === n + 1, before);
  }
  assert.deepEqual(await patches(page), [{ remove_fillers: false }, { auto_capitalize: false },
    { restore_yo: false }, { manual_punctuation: true }]);
  await page.waitFor(() => document.querySelectorAll("label.switch-row input")[3].checked);
  // The failed save of «ё» leaves it showing the saved value.
  assert.deepEqual(await states(), [false, false, true, true, false]);
});

test("pipeline: the minimum-word field checks its range and saves whole numbers once", async () => {
  const on = config({ rewrite_enabled: true, rewrite_min_words: 12 });
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(on), save_settings: settingsReply(on),
  }), "Обработка");
  const field = ".field-row input";
  // An edit as the field reports it, without finishing it.
  const set = (text) => page.eval((s, t) => {
    const i = document.querySelector(s);
    i.value = t;
    i.dispatchEvent(new Event("input", { bubbles: true }));
  }, field, text);
  const line = () => page.eval(() => {
    const e = document.querySelector(".card .error-text");
    return e.hidden ? "" : e.textContent;
  });
  const saves = () => callCount(page, "save_settings");
  assert.equal(await page.eval((s) => document.querySelector(s).value, field), "12");
  for (const bad of ["", "4", "101", "7.5"]) {
    await set(bad);
    assert.equal(await line(), "Допустимо 5–100.", bad);
  }
  // The saved value again, finished with Enter: nothing to send.
  await set("12");
  await page.click(field);
  await page.keys("Enter");
  assert.equal(await line(), "");
  // Typing 20 goes through 2 (refused) to 20, saved once when typing rests.
  await set("2");
  assert.equal(await line(), "Допустимо 5–100.");
  await set("20");
  assert.equal(await line(), "");
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 1);
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await saves(), 1);
  // Enter and leaving the field finish a value at once.
  await set("5");
  await page.keys("Enter");
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 2);
  await set("100");
  await page.eval((s) => document.querySelector(s).dispatchEvent(new Event("change", { bubbles: true })), field);
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "save_settings").length === 3);
  assert.deepEqual(await patches(page), [{ rewrite_min_words: 20 }, { rewrite_min_words: 5 },
                                         { rewrite_min_words: 100 }]);
  await page.shot("settings-pipeline");
});

// A number field saves what the user finished typing, not each step on the
// way: while 7.5 is typed, its 7 (a whole number in range) is not sent, and
// 7.5 itself is refused.
test("pipeline: typing 7.5 saves nothing on the way; a value left waiting is saved with the tab", async () => {
  const on = config({ rewrite_enabled: true, rewrite_min_words: 12 });
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(on), save_settings: settingsReply(on),
  }), "Обработка");
  const field = ".field-row input";
  await page.eval((s) => { const i = document.querySelector(s); i.value = ""; i.focus(); }, field);
  for (const key of ["7", ".", "5"]) await page.keys(key);
  await page.waitFor((s) => document.querySelector(s).value === "7.5", field);
  await page.keys("Tab");
  await new Promise((r) => setTimeout(r, 1500));
  assert.equal(await callCount(page, "save_settings"), 0);
  assert.equal(await page.text(".card .error-text"), "Допустимо 5–100.");

  // 30 typed and the tab left before typing rested: saved on the way out.
  await page.eval((s) => { const i = document.querySelector(s); i.value = ""; i.focus(); }, field);
  await page.keys("3");
  await page.keys("0");
  await page.click(".tab", { text: "Словарь" });
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "save_settings"));
  assert.deepEqual(await patches(page), [{ rewrite_min_words: 30 }]);
});

test("pipeline: with rewrite off the field is disabled and keeps its text", async () => {
  const on = config({ rewrite_enabled: true, rewrite_min_words: 12 });
  const page = await openSettings(browser, replies({
    get_settings: settingsReply(on),
    save_settings: settingsReply(config({ rewrite_enabled: false, rewrite_min_words: 12 })),
  }), "Обработка");
  await page.eval(() => {
    const i = document.querySelector(".field-row input");
    i.value = "3";
    i.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await page.click("label.switch-row", { text: "Умный реврайт" });
  await page.waitFor(() => document.querySelector(".field-row input").disabled);
  assert.equal(await page.eval(() => document.querySelector(".field-row input").value), "3");
  assert.deepEqual(await patches(page), [{ rewrite_enabled: false }]);
});
