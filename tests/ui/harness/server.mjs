// A loopback HTTP server for page tests: serves ui/ as the program's asset
// server does (an unknown path gets /index.html), the embedded font faces
// from the system's fonts-inter, and puts the program's bridge script, with
// a stand-in for the native side behind it, in front of every page's own
// scripts, configured by the current scenario and answering the program's
// own commands (commands.mjs).

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";

import { loadCommands } from "./commands.mjs";

export const UI_DIR = fileURLToPath(new URL("../../../ui/", import.meta.url));
const STANDIN = fileURLToPath(new URL("./standin-bridge.js", import.meta.url));
// The page side of the program's bridge, the file the program embeds.
const BRIDGE = fileURLToPath(new URL("../../../ui/bridge.js", import.meta.url));
// Pages made only for tests, served under /__fixtures/ beside ui/.
const FIXTURES_DIR = fileURLToPath(new URL("../fixtures/", import.meta.url));
const INTER_DIR = "/usr/share/fonts/opentype/inter";
// The faces the build embeds under /assets/fonts/ (see cmake/app_extra.cmake).
const FONTS = new Map([
  ["/assets/fonts/inter-400.otf", "Inter-Regular.otf"],
  ["/assets/fonts/inter-500.otf", "Inter-Medium.otf"],
  ["/assets/fonts/inter-600.otf", "Inter-SemiBold.otf"],
  ["/assets/fonts/inter-700.otf", "Inter-Bold.otf"],
]);
const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".otf": "font/otf",
  ".json": "application/json",
};

const INJECT =
  '<script src="/__standin/scenario.js"></script><script src="/__standin/commands.js"></script>' +
  '<script src="/__standin/native.js"></script><script src="/__standin/bridge.js"></script>';

// The bridge script as the program injects it into the page of the window
// label: the placeholder replaced by the label as a JSON string literal
// (app/shell/bridge.cpp bridge_script).
async function bridgeScript(label) {
  const source = await readFile(BRIDGE, "utf8");
  if (!source.includes("__LABEL__")) throw new Error("ui/bridge.js has no label placeholder");
  return source.replace("__LABEL__", () => JSON.stringify(label));
}

export class TestServer {
  constructor() {
    this.scenario = {};
    this.commands = loadCommands().map((c) => c.name);
    this.server = createServer((req, res) => {
      this.#serve(req, res).catch((err) => {
        res.writeHead(500, { "content-type": "text/plain" });
        res.end(String(err));
      });
    });
  }

  async start() {
    await new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(0, "127.0.0.1", resolve);
    });
    this.origin = `http://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  async stop() {
    this.server.closeAllConnections?.();
    await new Promise((resolve) => this.server.close(() => resolve()));
  }

  async #serve(req, res) {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const send = (status, type, body) => {
      res.writeHead(status, { "content-type": type, "cache-control": "no-store" });
      res.end(body);
    };
    if (path === "/__standin/scenario.js") {
      // JSON is valid script; "</" cannot end anything in an external file.
      return send(200, TYPES[".js"], `window.__standinScenario = ${JSON.stringify(this.scenario)};\n`);
    }
    if (path === "/__standin/commands.js") {
      return send(200, TYPES[".js"], `window.__standinCommands = ${JSON.stringify(this.commands)};\n`);
    }
    if (path === "/__standin/native.js") return send(200, TYPES[".js"], await readFile(STANDIN));
    if (path === "/__standin/bridge.js") {
      const label = this.scenario.label === undefined ? "settings" : String(this.scenario.label);
      return send(200, TYPES[".js"], await bridgeScript(label));
    }
    if (FONTS.has(path)) return send(200, TYPES[".otf"], await readFile(join(INTER_DIR, FONTS.get(path))));

    let file = path === "/" || path === "" ? "/index.html" : path;
    let body;
    if (path.startsWith("/__fixtures/")) {
      body = await readBelow(FIXTURES_DIR, path.slice("/__fixtures".length));
      if (body === null) return send(404, "text/plain", "no such fixture");
    } else {
      body = await readBelow(UI_DIR, file);
    }
    if (body === null) {
      file = "/index.html";
      body = await readBelow(UI_DIR, file);
    }
    const type = TYPES[extname(file)] ?? "application/octet-stream";
    if (extname(file) === ".html") {
      // The stand-in goes first in <head>, as the program injects its bridge
      // at document start.
      body = body.toString("utf8").replace(/<head>/i, (m) => m + INJECT);
    }
    return send(200, type, body);
  }
}

// The bytes of path below dir; null when it is absent or outside dir.
async function readBelow(dir, path) {
  const full = normalize(join(dir, path));
  if (!full.startsWith(dir.endsWith(sep) ? dir : dir + sep)) return null;
  try {
    return await readFile(full);
  } catch {
    return null;
  }
}
