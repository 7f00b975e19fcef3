// The shell of index.html in WebKitGTK: routes, window labels, navigate, the
// theme's font, and command failures as the views receive them.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { startBrowser, test } from "../harness/browser.mjs";
import { replies } from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await startBrowser(); });
after(() => browser?.close());

const shown = (page) => page.eval(() => ({
  route: document.documentElement.dataset.route ?? null,
  hash: location.hash,
  view: document.querySelector(".app-shell > .view")?.dataset.route ?? null,
  views: document.querySelectorAll(".app-shell > .view").length,
  grown: history.length - window.__standin.historyLength,
}));

test("a window opened at #/ shows settings and replaces the entry", async () => {
  const page = await browser.open("/index.html#/", { label: "custom" });
  await page.waitFor(() => document.querySelector(".view"));
  assert.deepEqual(await shown(page),
    { route: "/settings", hash: "#/settings", view: "/settings", views: 1, grown: 0 });
});

test("each window goes to the route of its label, replacing the entry", async () => {
  const cases = [
    ["settings", "#/history", "/settings"],
    ["history", "#/settings", "/history"],
    ["onboarding", "#/", "/onboarding"],
    ["overlay", "#/history", "/history"],
    ["custom", "#/onboarding", "/onboarding"],
  ];
  for (const [label, start, want] of cases) {
    const page = await browser.open(`/index.html${start}`, { label });
    await page.waitFor((r) => document.querySelector(".view")?.dataset.route === r, want);
    const s = await shown(page);
    assert.deepEqual(s, { route: want, hash: "#" + want, view: want, views: 1, grown: 0 }, label);
  }
});

test("an unknown route shows the empty shell", async () => {
  const page = await browser.open("/index.html#/nowhere", { label: "custom" });
  await page.waitFor(() => document.querySelector(".app-shell"));
  const s = await shown(page);
  assert.equal(s.views, 0);
  assert.equal(s.hash, "#/nowhere");
});

test("navigate for this window goes there as a new entry; for another window nothing", async () => {
  const page = await browser.open("/index.html#/settings", { label: "settings" });
  await page.waitFor(() => document.querySelector(".view"));
  await page.waitFor(() => window.__standin.listenerCount("navigate") === 1);
  assert.equal(await page.emit("navigate", "/history", "history"), false);
  assert.equal((await shown(page)).view, "/settings");
  assert.equal(await page.emit("navigate", "/history", "settings"), true);
  await page.waitFor(() => document.querySelector(".view")?.dataset.route === "/history");
  assert.equal((await shown(page)).grown, 1);
  // Back in the history goes back to the settings view.
  await page.eval(() => history.back());
  await page.waitFor(() => document.querySelector(".view")?.dataset.route === "/settings");
  // One subscription to navigate (the settings view follows events of its own).
  const listens = (await page.eval(() => window.__standin.calls))
    .filter((c) => c.cmd === "core:event|listen" && c.args.event === "navigate");
  assert.equal(listens.length, 1);
});

test("the view is created afresh when its route is entered again", async () => {
  const page = await browser.open("/index.html#/settings", { label: "custom" });
  await page.waitFor(() => document.querySelector(".view"));
  await page.eval(() => { document.querySelector(".view").dataset.mark = "old"; });
  await page.eval(() => { location.hash = "#/history"; });
  await page.waitFor(() => document.querySelector(".view")?.dataset.route === "/history");
  await page.eval(() => { location.hash = "#/settings"; });
  await page.waitFor(() => document.querySelector(".view")?.dataset.route === "/settings");
  assert.equal(await page.eval(() => document.querySelector(".view").dataset.mark ?? null), null);
});

test("the theme draws in the embedded Inter", async () => {
  const page = await browser.open("/index.html#/settings", { label: "settings",
                                                             replies: replies() });
  await page.waitFor(() => document.fonts.status === "loaded" && document.querySelector("h1"));
  const fonts = await page.eval(async () => {
    await document.fonts.ready;
    return {
      family: getComputedStyle(document.documentElement).fontFamily,
      loaded: [...document.fonts].filter((f) => f.status === "loaded").map((f) => `${f.family} ${f.weight}`),
      bg: getComputedStyle(document.documentElement).backgroundColor,
    };
  });
  assert.match(fonts.family, /^Inter\b/);
  assert.ok(fonts.loaded.some((f) => /Inter/.test(f)), JSON.stringify(fonts.loaded));
  assert.equal(fonts.bg, "rgb(7, 11, 22)");
  await page.shot("shell-settings");
});

test("a failed command reaches the page as the bare text, in either rejection shape", async () => {
  // A route without a view, so the page itself sends nothing.
  const page = await browser.open("/index.html#/nowhere", {
    label: "custom",
    replies: {
      save_settings: { $webkitError: "Сочетание зарезервировано системой" },
      set_paused: { $error: "Не удалось" },
      get_settings: { config: { paused: false } },
    },
  });
  await page.waitFor(() => document.querySelector(".app-shell"));
  const got = await page.eval(async () => {
    const api = await import("/assets/api.js");
    const out = [];
    for (const call of [() => api.saveSettings({ autostart: true }), () => api.setPaused(true),
      () => api.invoke("no_such_command")]) {
      try { out.push(["ok", await call()]); } catch (e) { out.push([typeof e, e]); }
    }
    out.push(["ok", await api.getSettings()]);
    return out;
  });
  assert.deepEqual(got, [
    ["string", "Сочетание зарезервировано системой"],
    ["string", "Не удалось"],
    ["string", "Command no_such_command not found"],
    ["ok", { config: { paused: false } }],
  ]);
  assert.deepEqual((await page.calls()).map((c) => [c.cmd, c.args]), [
    ["save_settings", { patch: { autostart: true } }],
    ["set_paused", { paused: true }],
    ["no_such_command", {}],
    ["get_settings", {}],
  ]);
});
