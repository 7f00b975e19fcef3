// A minimal W3C WebDriver client for WebKitGTK's WebKitWebDriver, which
// drives the MiniBrowser of the same WebKitGTK the program embeds. Each
// driver gets a private Xvfb display of its own, so a test browser never
// takes the focus from anything else on the test desktop.

import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { createServer } from "node:net";

const MINIBROWSER_DIRS = [
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1",
  "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1",
  "/usr/libexec/webkit2gtk-4.1",
];

export function miniBrowserPath() {
  for (const dir of MINIBROWSER_DIRS) {
    if (existsSync(`${dir}/MiniBrowser`)) return `${dir}/MiniBrowser`;
  }
  throw new Error("MiniBrowser of webkit2gtk-4.1 not found (install libwebkit2gtk-4.1-0)");
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Starts Xvfb on a display it picks itself; resolves to { display, stop }.
async function startXvfb() {
  const proc = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x900x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  let err = "";
  proc.stderr.on("data", (d) => { err += d; });
  const display = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${err}`)), 30000);
    proc.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) {
        clearTimeout(timer);
        resolve(`:${out.trim()}`);
      }
    });
    proc.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`Xvfb exited (${code}): ${err}`));
    });
  });
  return { display, stop: () => stopProcess(proc) };
}

async function stopProcess(proc) {
  if (proc.exitCode !== null || proc.signalCode !== null) return;
  const exited = new Promise((r) => proc.once("exit", r));
  proc.kill("SIGTERM");
  const timer = setTimeout(() => proc.kill("SIGKILL"), 5000);
  await exited;
  clearTimeout(timer);
}

export class WebDriverError extends Error {
  constructor(method, path, value) {
    super(`${method} ${path}: ${value?.error ?? "error"}: ${value?.message ?? JSON.stringify(value)}`);
    this.code = value?.error;
  }
}

export class WebDriverSession {
  static async start() {
    const xvfb = await startXvfb();
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      stdio: ["ignore", "ignore", "pipe"],
      env: { ...process.env, DISPLAY: xvfb.display, NO_AT_BRIDGE: "1" },
    });
    const s = new WebDriverSession(`http://127.0.0.1:${port}`, driver, xvfb);
    driver.stderr.on("data", (d) => { s.driverErr = (s.driverErr + d).slice(-8000); });
    try {
      const deadline = Date.now() + 30000;
      for (;;) {
        try {
          await fetch(`${s.base}/status`);
          break;
        } catch {
          if (Date.now() > deadline || driver.exitCode !== null) {
            throw new Error(`WebKitWebDriver did not start: ${s.driverErr}`);
          }
          await sleep(100);
        }
      }
      const created = await s.request("POST", "/session", {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": { binary: miniBrowserPath(), args: ["--automation"] },
            unhandledPromptBehavior: "ignore",
          },
        },
      });
      s.id = created.sessionId;
    } catch (err) {
      await s.stop();
      throw err;
    }
    return s;
  }

  constructor(base, driver, xvfb) {
    this.base = base;
    this.driver = driver;
    this.xvfb = xvfb;
    this.id = null;
    // The end of what the driver and the browser printed (MiniBrowser says
    // "WebProcess CRASHED" there when its page's process dies).
    this.driverErr = "";
    // Set once the driver has dropped the session: the browser, or its
    // page's process, went away.
    this.lost = false;
  }

  async request(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: { "content-type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json().catch(() => ({ value: { error: `HTTP ${res.status}` } }));
    if (!res.ok) {
      const err = new WebDriverError(method, path, json.value);
      if (err.code === "invalid session id" && this.id !== null) {
        this.lost = true;
        err.message += `\nthe browser went away; the driver said:\n${this.driverErr.trim() || "(nothing)"}`;
      }
      throw err;
    }
    return json.value;
  }

  // A command of this session: cmd("POST", "/url", { url }).
  cmd(method, path, body) {
    return this.request(method, `/session/${this.id}${path}`, body);
  }

  async stop() {
    if (this.id && !this.lost) {
      await this.request("DELETE", `/session/${this.id}`).catch(() => {});
      this.id = null;
    }
    await stopProcess(this.driver);
    await this.xvfb.stop();
  }
}
