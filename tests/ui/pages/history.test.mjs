// The history window as a user sees it: the list, copying a text, reload,
// clearing, failures kept silent, and hostile texts shown literally.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";

import { startBrowser, test } from "../harness/browser.mjs";

let browser;
before(async () => { browser = await startBrowser(); });
after(() => browser?.close());

const T1 = Date.UTC(2026, 0, 15, 9, 30);
const ENTRIES = [
  { id: "b", text: "Вторая диктовка", char_count: 15, source: "cloud", app_name: "firefox-esr", created_at: T1 + 60000 },
  { id: "a", text: "Первая", char_count: 6, source: "local", app_name: null, created_at: T1 },
  { id: "c", text: "Третья", char_count: 6, source: "local", app_name: "", created_at: T1 - 60000 },
];

const open = (replies) => browser.open("/index.html#/history", { label: "history", replies });

// Each shown entry: its meta parts, its text and its button.
const shown = (page) => page.eval(() => [...document.querySelectorAll(".history-list > li")].map((li) => ({
  meta: [...li.querySelectorAll(".history-meta > span")].map((s) => s.textContent),
  text: li.querySelector("p").textContent,
  button: li.querySelector("button").textContent,
})));

test("lists the entries in the order received, with raw source, program and local time", async () => {
  const page = await open({ list_history: ENTRIES });
  await page.waitForText(".history-list", "Третья");
  assert.equal(await page.text("h1"), "Орлиск — История");
  assert.equal(await page.text(".subtitle"), "Последние 200 диктовок");
  assert.deepEqual(await page.texts(".toolbar button"), ["Очистить", "Обновить"]);
  const local = (ms) => page.eval((t) => new Date(t).toLocaleString(), ms);
  assert.deepEqual(await shown(page), [
    { meta: ["cloud", "firefox-esr", await local(T1 + 60000)], text: "Вторая диктовка", button: "Копировать" },
    { meta: ["local", await local(T1)], text: "Первая", button: "Копировать" },
    { meta: ["local", await local(T1 - 60000)], text: "Третья", button: "Копировать" },
  ]);
  assert.equal(await page.text(".muted"), null);
  assert.deepEqual(await page.calls(), [{ cmd: "list_history", args: {} }]);
});

test("an empty history says so; clearing it still asks and reloads", async () => {
  const page = await open({ list_history: [], clear_history: null });
  await page.waitForText(".card .muted", "История пуста.");
  assert.equal(await page.eval(() => document.querySelector(".history-list")), null);
  await page.click("button", { text: "Очистить" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "list_history").length === 2);
  assert.deepEqual((await page.calls()).map((c) => c.cmd), ["list_history", "clear_history", "list_history"]);
});

test("one press of Очистить empties the list without a question", async () => {
  const page = await open({ list_history: { $sequence: [ENTRIES, []] }, clear_history: null });
  await page.waitForText(".history-list", "Первая");
  await page.click("button", { text: "Очистить" });
  await page.waitForText(".card .muted", "История пуста.");
  assert.equal(await page.eval(() => document.querySelectorAll(".history-list li").length), 0);
  assert.deepEqual(await page.prompts(), []);
});

test("Обновить shows dictations made since", async () => {
  const page = await open({ list_history: { $sequence: [ENTRIES.slice(1), ENTRIES] } });
  await page.waitForText(".history-list", "Первая");
  assert.equal((await shown(page)).length, 2);
  await page.click("button", { text: "Обновить" });
  await page.waitForText(".history-list", "Вторая диктовка");
  assert.deepEqual((await shown(page)).map((e) => e.text), ["Вторая диктовка", "Первая", "Третья"]);
});

test("failures change nothing and show nothing", async () => {
  const page = await open({
    list_history: { $sequence: [ENTRIES, { $error: "failed to list history" }] },
    clear_history: { $error: "failed to clear history" },
  });
  await page.waitForText(".history-list", "Первая");
  await page.click("button", { text: "Обновить" });
  await page.waitFor(() => window.__standin.calls.filter((c) => c.cmd === "list_history").length === 2);
  await page.click("button", { text: "Очистить" });
  await page.waitFor(() => window.__standin.calls.some((c) => c.cmd === "clear_history"));
  // A failed clear does not reload.
  await new Promise((r) => setTimeout(r, 200));
  assert.deepEqual((await page.calls()).map((c) => c.cmd), ["list_history", "list_history", "clear_history"]);
  assert.equal((await shown(page)).length, 3);
  assert.equal(await page.eval(() => document.body.textContent.includes("failed")), false);
});

test("Копировать puts that entry's text on the system clipboard", async () => {
  const page = await open({ list_history: ENTRIES });
  await page.waitForText(".history-list", "Первая");
  await page.click(".history-list li:nth-child(2) button", { text: "Копировать" });
  const run = promisify(execFile);
  const display = browser.session.xvfb.display;
  let clip = null;
  for (let i = 0; i < 100 && clip !== "Первая"; i++) {
    clip = await run("xclip", ["-o", "-selection", "clipboard"], { env: { ...process.env, DISPLAY: display } })
      .then((r) => r.stdout, () => null);
    if (clip !== "Первая") await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(clip, "Первая");
  assert.equal((await shown(page)).length, 3);
});

test("hostile texts and program names are shown literally", async () => {
  const evil = '<img src=x onerror="window.__pwned=1"><b>жирный</b>';
  const page = await open({ list_history: [
    { id: "x", text: evil, char_count: 50, source: "cloud", app_name: "<script>window.__pwned=2</script>", created_at: T1 },
  ] });
  await page.waitForText(".history-list", "жирный");
  const [entry] = await shown(page);
  assert.equal(entry.text, evil);
  assert.equal(entry.meta[1], "<script>window.__pwned=2</script>");
  assert.equal(await page.eval(() => document.querySelectorAll(".history-list img, .history-list b, .history-list script").length), 0);
  assert.equal(await page.eval(() => window.__pwned ?? null), null);
});

test("a long text without spaces wraps inside its entry", async () => {
  await browser.setSize(520, 800);
  const page = await open({ list_history: [
    { id: "w", text: "Длинноесловобезпробелов".repeat(40), char_count: 920, source: "local", app_name: null, created_at: T1 },
  ] });
  await page.waitForText(".history-list", "Длинное");
  const fits = await page.eval(() => {
    const li = document.querySelector(".history-list li");
    const p = li.querySelector("p");
    return {
      item: li.scrollWidth <= li.clientWidth,
      page: document.documentElement.scrollWidth <= document.documentElement.clientWidth,
      lines: p.getBoundingClientRect().height > 3 * parseFloat(getComputedStyle(p).lineHeight),
    };
  });
  assert.deepEqual(fits, { item: true, page: true, lines: true });
});
