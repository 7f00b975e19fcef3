// The overlay page in WebKitGTK: states, level, hotkey hint.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { startBrowser, test } from "../harness/browser.mjs";

let browser;
before(async () => { browser = await startBrowser(); });
after(() => browser?.close());

const SETTINGS = { config: { hotkey: { binding: { modifiers: ["meta", "ctrl"] }, toggle_enabled: false } } };

async function openOverlay(replies = { get_settings: SETTINGS }) {
  const page = await browser.open("/overlay.html", { label: "overlay", replies });
  await page.waitFor(() => "listening" in document.documentElement.dataset);
  return page;
}

const look = (page) => page.eval(() => {
  const body = document.querySelector(".indicator__body").getBoundingClientRect();
  const heights = [...document.querySelectorAll(".spectrum-bar")].map((b) => parseFloat(b.style.height));
  return {
    cls: document.getElementById("indicator").className,
    label: document.getElementById("label").textContent,
    tooltip: document.getElementById("tooltip").textContent,
    pill: [Math.round(body.width), Math.round(body.height)],
    pillBottom: Math.round(innerHeight - body.bottom),
    min: Math.min(...heights),
    max: Math.max(...heights),
  };
});

test("at load: resting, 22 coloured bars, the listeners in order, one settings request", async () => {
  const page = await openOverlay();
  const l = await look(page);
  assert.equal(l.cls, "indicator indicator--active");
  assert.equal(l.label, "");
  assert.equal(l.min, 4);
  assert.equal(l.max, 4);
  const bars = await page.eval(() => [...document.querySelectorAll("#spectrum > .spectrum-bar")]
    .map((b) => [b.style.backgroundImage || b.style.background, b.style.boxShadow]));
  assert.equal(bars.length, 22);
  assert.match(bars[0][0], /linear-gradient\(.*rgb\(47, 111, 192\).*rgba\(90, 160, 234, 0\.53/);
  assert.match(bars[0][1], /rgba\(47, 111, 192, 0\.33/);
  const calls = await page.eval(() => window.__standin.calls.map((c) => [c.cmd, c.args]));
  assert.deepEqual(calls, [
    ["core:event|listen", { event: "overlay-update" }],
    ["core:event|listen", { event: "overlay-hotkey" }],
    ["core:event|listen", { event: "overlay-hover" }],
    ["get_settings", {}],
    ["core:event|listen", { event: "overlay-level" }],
  ]);
  // The pill rests 14 px above the bottom edge, 64 x 6.
  await page.waitFor(() => {
    const r = document.querySelector(".indicator__body").getBoundingClientRect();
    return Math.round(r.width) === 64 && Math.round(r.height) === 6;
  });
  assert.equal((await look(page)).pillBottom, 14);
  // Nothing on the page takes the pointer.
  assert.deepEqual(await page.eval(() => [getComputedStyle(document.documentElement).pointerEvents,
    getComputedStyle(document.body).pointerEvents]), ["none", "none"]);
});

test("the tooltip: default text, the label from the settings, then from overlay-hotkey", async () => {
  let page = await openOverlay({ get_settings: { $error: "нет" } });
  assert.equal((await look(page)).tooltip, "Зажмите хоткей — диктовать");
  await page.emit("overlay-hotkey", "");
  assert.equal((await look(page)).tooltip, "Зажмите хоткей — диктовать");
  await page.emit("overlay-hotkey", "Right Alt");
  assert.equal((await look(page)).tooltip, "Зажмите Right Alt — диктовать");

  page = await openOverlay();
  await page.waitForText("#tooltip", "Зажмите Ctrl+Win — диктовать");
  await page.emit("overlay-hotkey", "<b>Ctrl</b>+F4");
  assert.equal((await look(page)).tooltip, "Зажмите <b>Ctrl</b>+F4 — диктовать");
  assert.equal(await page.eval(() => document.querySelectorAll("#tooltip *").length), 0);
});

test("each state: its class, label and pill", async () => {
  const page = await openOverlay();
  const cases = [
    ["recording", "Слушаю", [168, 30]],
    ["processing", "Обработка", [168, 30]],
    ["inserting", "Вставка", [168, 30]],
    ["busy", "Обрабатываю предыдущую…", [234, 30]],
    ["error", "Ошибка", [130, 28]],
    ["active", "", [64, 6]],
  ];
  for (const [state, label, pill] of cases) {
    await page.emit("overlay-update", { state, level: 0 });
    const l = await look(page);
    assert.equal(l.cls, `indicator indicator--${state}`);
    assert.equal(l.label, label);
    await page.waitFor((w, h) => {
      const r = document.querySelector(".indicator__body").getBoundingClientRect();
      return Math.round(r.width) === w && Math.round(r.height) === h;
    }, ...pill);
    assert.equal((await look(page)).pillBottom, 14, state);
    if (state === "recording") await page.emit("overlay-level", 0.3);
    await page.shot(`overlay-${state}`);
  }
  // A name outside the six: its own class, no label, flat bars.
  await page.emit("overlay-update", { state: "paused", level: 0.9 });
  const l = await look(page);
  assert.equal(l.cls, "indicator indicator--paused");
  assert.equal(l.label, "");
  assert.deepEqual([l.min, l.max], [4, 4]);
});

test("an error that names what happened: its words on the pill, whole; the next state its own", async () => {
  const page = await openOverlay();
  const words = () => page.eval(() => document.getElementById("label").textContent);
  await page.emit("overlay-update", { state: "error", level: 0, label: "В буфере" });
  const l = await look(page);
  assert.equal(l.cls, "indicator indicator--error");
  assert.equal(l.label, "В буфере");
  // The pill and the word's room open with transitions; the words fit,
  // uncut, once they have.
  await page.waitFor(() => {
    const body = document.querySelector(".indicator__body").getBoundingClientRect();
    const el = document.getElementById("label");
    return Math.round(body.width) === 130 && el.scrollWidth <= el.clientWidth;
  });
  await page.shot("overlay-error-label");
  for (const [payload, want] of [
    [{ state: "active", level: 0 }, ""],
    [{ state: "error", level: 0 }, "Ошибка"],
    [{ state: "error", level: 0, label: "" }, "Ошибка"],
    [{ state: "error", level: 0, label: 7 }, "Ошибка"],
  ]) {
    await page.emit("overlay-update", payload);
    assert.equal(await words(), want, JSON.stringify(payload));
  }
});

test("the level: drawn at once on entering recording, only in recording, never above 20 px", async () => {
  const page = await openOverlay();
  await page.emit("overlay-level", 1);
  assert.equal((await look(page)).max, 4); // resting: the level is only kept
  await page.emit("overlay-update", { state: "recording", level: 1 });
  let l = await look(page);
  assert.ok(l.max > 15, JSON.stringify(l)); // no ramp from 0
  assert.ok(l.max <= 20);
  await page.emit("overlay-level", -3);
  await page.waitFor(() => [...document.querySelectorAll(".spectrum-bar")]
    .every((b) => parseFloat(b.style.height) < 3.01));
  // Leaving recording sets the shown level to 0 at once.
  await page.emit("overlay-update", { state: "recording", level: 0.8 });
  await page.emit("overlay-update", { state: "busy", level: 0.8 });
  l = await look(page);
  assert.deepEqual([l.min, l.max], [4, 4]);
});

test("processing: the wave moves on its own", async () => {
  const page = await openOverlay();
  await page.emit("overlay-update", { state: "processing", level: 0 });
  const heights = () => page.eval(() => [...document.querySelectorAll(".spectrum-bar")].map((b) => b.style.height).join());
  const first = await heights();
  await page.waitFor((f) => [...document.querySelectorAll(".spectrum-bar")].map((b) => b.style.height).join() !== f, first);
  const l = await look(page);
  assert.ok(l.min >= 5.08 - 1e-6 && l.max <= 19.25 + 1e-6, JSON.stringify(l));
});

test("the hint shows only while resting and hovered", async () => {
  const page = await openOverlay();
  const hinted = () => page.eval(() => document.getElementById("indicator").classList.contains("hint-visible"));
  assert.equal(await hinted(), false);
  await page.emit("overlay-hover", true);
  assert.equal(await hinted(), true);
  await page.waitFor(() => getComputedStyle(document.getElementById("tooltip")).opacity === "1");
  await page.shot("overlay-hint");
  await page.emit("overlay-update", { state: "recording", level: 0 });
  assert.equal(await hinted(), false);
  await page.emit("overlay-update", { state: "active", level: 0 });
  assert.equal(await hinted(), true); // still hovered: back at once
  await page.emit("overlay-hover", false);
  assert.equal(await hinted(), false);
  await page.emit("overlay-update", { state: "recording", level: 0 });
  await page.emit("overlay-hover", true);
  assert.equal(await hinted(), false);
});

test("at rest the page asks for no animation frames; the moving states do", async () => {
  const page = await openOverlay();
  const countFrames = () => page.eval(() => {
    window.__frames = 0;
    const request = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => { window.__frames += 1; return request(cb); };
  });
  const frames = () => page.eval(() => window.__frames);
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  await countFrames();
  await pause(600);
  assert.equal(await frames(), 0);
  // A level while resting is smoothed, then the loop sleeps again.
  await page.emit("overlay-level", 0.8);
  await page.waitFor(() => window.__frames > 0);
  await page.emit("overlay-update", { state: "processing", level: 0 });
  await page.waitFor(() => window.__frames > 30);
  await page.emit("overlay-update", { state: "active", level: 0 });
  // The loop stops within a few frames and stays stopped.
  await pause(300);
  const settled = await frames();
  await pause(600);
  assert.equal(await frames(), settled);
});
