// Page tests in a real browser engine: WebKitGTK (the engine the program's
// windows use), driven through WebKitWebDriver on a private Xvfb display,
// showing ui/ from a loopback server. The pages get the program's own bridge
// script with a stand-in for the native side behind it.
//
// Adding a page test: put a file named <something>.test.mjs in
// tests/ui/pages/; the build registers it with ctest as ui_page_<something>
// (re-run `make build` once after adding a file) and `make test` runs it. Run
// one file alone with `node --test tests/ui/pages/<something>.test.mjs`.
//
//   import { before, after } from "node:test";
//   import assert from "node:assert/strict";
//   import { startBrowser, test } from "../harness/browser.mjs";  // test: see below
//
//   let browser;
//   before(async () => { browser = await startBrowser(); });
//   after(() => browser?.close());
//
//   test("clearing the history", async () => {
//     const page = await browser.open("/index.html#/history", {
//       label: "history",                       // orlisk.label of the window
//       replies: {                              // see standin-bridge.js
//         list_history: [{ id: "1", text: "привет", ... }],
//         clear_history: null,                  // resolves with null
//         get_settings: { $error: "boom" },     // the command fails with "boom"
//       },
//       confirm: true,                          // window.confirm answers OK
//     });
//     await page.waitForText(".history-list", "привет");
//     await page.click("button", { text: "Очистить" });
//     assert.deepEqual(await page.calls("clear_history"), [{ cmd: "clear_history", args: {} }]);
//     await page.emit("paused-changed", null);   // an event from the native side
//     await page.shot("history");                // with ORLISK_UI_SHOTS=dir: look at it
//   });
//
// Assert on what a user sees (texts, enabled buttons, classes of shown
// states) and on the commands sent, not on module internals. Everything
// waits by polling with generous limits; never sleep a fixed time.
//
// Also at hand: page.type() and page.keys() (WebDriver's keyboard),
// page.xkeys("super+ctrl+a") (real X key events, the only way to press the
// Super key as WebKitGTK reports it), page.release() for a reply held with
// { $hold: true }, page.setReply(), page.listenerCount(event), page.prompts().
// A page made only for a test goes in tests/ui/fixtures/ and is opened as
// "/__fixtures/<file>"; it can import the modules of ui/ from /assets/.

import { execFileSync } from "node:child_process";
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { test as nodeTest } from "node:test";
import { TestServer } from "./server.mjs";
import { WebDriverSession } from "./webdriver.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";
const WAIT_MS = 30000;

// WebDriver's names for the keys that are not characters.
const KEYS = {
  Control: "\uE009", Shift: "\uE008", Alt: "\uE00A", Meta: "\uE03D", Escape: "\uE00C",
  Tab: "\uE004", Enter: "\uE007", Backspace: "\uE003", Delete: "\uE017", Insert: "\uE016",
  Home: "\uE011", End: "\uE010", ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014",
  ArrowDown: "\uE015", Space: "\uE00D", Numpad1: "\uE01B",
  F1: "\uE031", F2: "\uE032", F3: "\uE033", F4: "\uE034", F5: "\uE035", F6: "\uE036",
  F7: "\uE037", F8: "\uE038", F9: "\uE039", F10: "\uE03A", F11: "\uE03B", F12: "\uE03C",
};

function keyValue(name) {
  if (Object.hasOwn(KEYS, name)) return KEYS[name];
  if ([...name].length === 1) return name;
  throw new Error(`unknown key name ${name}`);
}

// A function or a function body as script source for execute/sync.
function scriptOf(fn) {
  return typeof fn === "function" ? `return (${fn}).apply(null, arguments);` : fn;
}

// The driver's answer once the browser or its page's process has gone away.
const sessionLost = (err) => err?.code === "invalid session id";

// node:test's test() for page tests. Rarely, under load, the browser engine
// of the test itself ends mid-test (MiniBrowser's page process crashes and
// the driver drops the session); the next Browser.open() starts a new
// browser, and a test that met such an end runs once more there. Any other
// failure, and a second loss, fail the test as usual.
export function test(name, ...rest) {
  const fn = rest.pop();
  return nodeTest(name, ...rest, async (t) => {
    try {
      return await fn(t);
    } catch (err) {
      if (!sessionLost(err)) throw err;
      t.diagnostic(`the browser went away mid-test; running it once more in a new browser`);
      console.error(`${name}: ${err.message}`);
      return await fn(t);
    }
  });
}

function xdotool(session, args) {
  const env = { ...process.env, DISPLAY: session.xvfb.display };
  return execFileSync("xdotool", args, { env, encoding: "utf8" }).trim();
}

// Gives the browser window the X focus unless it has it: focusing it again
// makes X send it a focus-out and a focus-in, and the page's focused element
// a blur (which closes, for one, the hotkey capture box). Until the first
// focus the display's focus follows the pointer and names no window.
function focusWindow(session) {
  const ids = xdotool(session, ["search", "--onlyvisible", "--class", "MiniBrowser"]).split("\n");
  const window = ids[ids.length - 1];
  let focused = null;
  try {
    focused = xdotool(session, ["getwindowfocus"]);
  } catch {
    // No window has the focus yet.
  }
  if (focused !== window) xdotool(session, ["windowfocus", "--sync", window]);
}

export async function startBrowser() {
  const server = await new TestServer().start();
  let session;
  try {
    session = await WebDriverSession.start();
  } catch (err) {
    await server.stop();
    throw err;
  }
  return new Browser(server, session);
}

export class Browser {
  #runs = 0;
  #size = null;

  constructor(server, session) {
    this.server = server;
    this.session = session;
  }

  // A new browser, of the same size, in place of one that went away.
  async #alive() {
    if (!this.session.lost) return;
    await this.session.stop().catch(() => {});
    this.session = await WebDriverSession.start();
    if (this.#size) await this.session.cmd("POST", "/window/rect", this.#size);
  }

  // Loads path (for example "/index.html#/settings" or "/overlay.html") with
  // the scenario of the stand-in bridge; resolves once the page has loaded.
  async open(path, scenario = {}) {
    await this.#alive();
    this.server.scenario = scenario;
    const url = new URL(path, this.server.origin);
    // A fresh query makes every open a new document, even when only the
    // route differs from the page already shown.
    url.searchParams.set("run", String(++this.#runs));
    // Focused before the page loads, so that a later xkeys() finds the
    // focus where it is and moves nothing under the page.
    focusWindow(this.session);
    await this.session.cmd("POST", "/url", { url: url.href });
    const page = new Page(this.session);
    await page.waitFor(() => document.readyState === "complete" && !!window.__standin);
    return page;
  }

  // Size of the browser window's content area.
  async setSize(width, height) {
    await this.#alive();
    this.#size = { width, height };
    await this.session.cmd("POST", "/window/rect", this.#size);
  }

  async close() {
    await this.session.stop().catch(() => {});
    await this.server.stop().catch(() => {});
  }
}

export class Page {
  constructor(session) {
    this.session = session;
  }

  // Runs fn (a function, or a function body as text) in the page with the
  // JSON-able args; resolves to its result (a promise is waited for).
  eval(fn, ...args) {
    return this.session.cmd("POST", "/execute/sync", { script: scriptOf(fn), args });
  }

  // Polls fn in the page until it returns something truthy; resolves to it.
  async waitFor(fn, ...args) {
    const deadline = Date.now() + WAIT_MS;
    let last;
    for (;;) {
      try {
        last = await this.eval(fn, ...args);
        if (last) return last;
      } catch (err) {
        if (sessionLost(err)) throw err;
        last = err;
      }
      if (Date.now() > deadline) {
        throw new Error(`timed out waiting for ${String(fn).slice(0, 200)} (last: ${last})`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  // The text of the first element matching selector; null when none.
  text(selector) {
    return this.eval((s) => document.querySelector(s)?.textContent ?? null, selector);
  }

  // The texts of every element matching selector.
  texts(selector) {
    return this.eval((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), selector);
  }

  // Waits until an element matching selector contains text.
  waitForText(selector, text) {
    return this.waitFor(
      (s, t) => [...document.querySelectorAll(s)].some((e) => e.textContent.includes(t)),
      selector, text);
  }

  // The first element matching selector (and containing text, when given),
  // as a WebDriver element; waits for it.
  async find(selector, { text } = {}) {
    const el = await this.waitFor(
      (s, t) => [...document.querySelectorAll(s)].find((e) => t == null || e.textContent.includes(t)) ?? null,
      selector, text ?? null);
    return el[ELEMENT];
  }

  // Clicks like a user: the element must be shown and not covered.
  async click(selector, options) {
    const id = await this.find(selector, options);
    await this.session.cmd("POST", `/element/${id}/click`, {});
  }

  // Types text into the element (it takes the focus first).
  async type(selector, text, options) {
    const id = await this.find(selector, options);
    await this.session.cmd("POST", `/element/${id}/value`, { text });
  }

  // Presses the keys together, in order, then lets them go in reverse:
  // keys("Control", "Shift", "a"). Names: see KEYS; single characters as is.
  // WebDriver's own key events: its "Meta" arrives as Alt with metaKey set,
  // which the real Super key never does; use xkeys() for Super.
  async keys(...names) {
    const values = names.map(keyValue);
    const actions = [
      ...values.map((value) => ({ type: "keyDown", value })),
      ...values.reverse().map((value) => ({ type: "keyUp", value })),
    ];
    await this.session.cmd("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.session.cmd("DELETE", "/actions");
  }

  // Real X key events on the browser's display, as a user's keyboard sends
  // them (xdotool key syntax): xkeys("super+ctrl+a", "Escape"). The browser
  // window gets the focus first. WebKitGTK reports the Super key as key
  // "Super", code "OSLeft", with metaKey false.
  async xkeys(...combos) {
    await this.xdotool("key", "--delay", "30", ...combos);
  }

  // Runs xdotool on the browser's display, with its window focused.
  async xdotool(...args) {
    focusWindow(this.session);
    return xdotool(this.session, args);
  }

  // The commands the page sent, in order ({ cmd, args }); only those named
  // cmd when given. The bridge's own event calls are left out.
  calls(cmd) {
    return this.eval((c) => window.__standin.calls.filter(
      (x) => (c === null ? !x.cmd.startsWith("core:") : x.cmd === c)), cmd ?? null);
  }

  // Sends an event as the native side would; target is a window label or
  // "*" (every window). Resolves to whether it reached this page.
  emit(event, payload, target = "*") {
    return this.eval((e, p, t) => window.__standin.emit(e, p, t), event, payload ?? null, target);
  }

  // Settles the oldest held call of cmd with reply (see standin-bridge.js).
  release(cmd, reply) {
    return this.eval((c, r) => window.__standin.release(c, r), cmd, reply ?? null);
  }

  // Changes the reply to cmd from now on.
  setReply(cmd, reply) {
    return this.eval((c, r) => window.__standin.setReply(c, r), cmd, reply ?? null);
  }

  // How many handlers follow event (all events when none is given).
  listenerCount(event) {
    return this.eval((e) => window.__standin.listenerCount(e ?? undefined), event ?? null);
  }

  // The questions that window.confirm was asked (scenario.confirm set).
  prompts() {
    return this.eval(() => window.__standin.prompts);
  }

  // Saves a PNG of the browser window.
  async screenshot(file) {
    const png = await this.session.cmd("GET", "/screenshot");
    await writeFile(file, Buffer.from(png, "base64"));
  }

  // Saves <name>.png into the folder named by ORLISK_UI_SHOTS, when it is
  // set (ORLISK_UI_SHOTS=/tmp/shots node --test tests/ui/pages/x.test.mjs).
  async shot(name) {
    const dir = process.env.ORLISK_UI_SHOTS;
    if (!dir) return;
    await mkdir(dir, { recursive: true });
    await this.screenshot(join(dir, `${name}.png`));
  }
}
