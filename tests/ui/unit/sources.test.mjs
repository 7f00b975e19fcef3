// Checks over the page sources themselves: nothing in ui/ parses text as
// HTML or runs text as code, and every page carries a content policy that
// admits only the program's own origin.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";

const UI = fileURLToPath(new URL("../../../ui/", import.meta.url));

function files(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? files(join(dir, e.name)) : [join(dir, e.name)]);
}
const sources = files(UI).filter((f) => /\.(js|mjs|html|css)$/.test(f));

const SINKS = [
  /\binnerHTML\b/, /\bouterHTML\b/, /\binsertAdjacentHTML\b/, /\bdocument\s*\.\s*write(ln)?\b/,
  /\bDOMParser\b/, /\bcreateContextualFragment\b/, /\bsrcdoc\b/, /\beval\s*\(/, /\bnew\s+Function\b/,
  /\bsetAttribute\s*\(\s*["']style["']/, /\bsetHTML(Unsafe)?\b/, /\bparseHTMLUnsafe\b/,
];

test("no HTML-parsing sink or string-to-code call anywhere in ui/", () => {
  assert.ok(sources.length > 5);
  const found = [];
  for (const file of sources) {
    readFileSync(file, "utf8").split("\n").forEach((line, n) => {
      for (const sink of SINKS) {
        if (sink.test(line)) found.push(`${relative(UI, file)}:${n + 1}: ${line.trim()}`);
      }
    });
  }
  assert.deepEqual(found, []);
});

test("no inline event handler attributes or inline scripts in the pages", () => {
  for (const file of sources.filter((f) => f.endsWith(".html"))) {
    const html = readFileSync(file, "utf8");
    assert.doesNotMatch(html, /<[^>]+\son[a-z]+\s*=/i, relative(UI, file));
    for (const m of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)) {
      assert.match(m[1], /\bsrc=/, `${relative(UI, file)}: inline script`);
      assert.equal(m[2].trim(), "");
    }
  }
});

test("every page admits only its own origin", () => {
  const pages = sources.filter((f) => f.endsWith(".html"));
  assert.deepEqual(pages.map((f) => relative(UI, f)).sort(), ["index.html", "overlay.html"]);
  for (const file of pages) {
    const html = readFileSync(file, "utf8");
    const m = /<meta\s+http-equiv="Content-Security-Policy"\s+content="([^"]+)"/i.exec(html);
    assert.ok(m, `${relative(UI, file)} has no content policy`);
    const policy = new Map(m[1].split(";").map((d) => d.trim().split(/\s+/)).filter((d) => d[0])
      .map(([name, ...values]) => [name, values]));
    assert.deepEqual(policy.get("default-src"), ["'self'"]);
    for (const [name, values] of policy) {
      for (const v of values) {
        assert.ok(v === "'self'" || v === "'none'" || /^'sha256-[A-Za-z0-9+/]+=*'$/.test(v),
          `${relative(UI, file)}: ${name} ${v}`);
      }
    }
    // Nothing is fetched from elsewhere.
    assert.doesNotMatch(html, /\b(https?:)?\/\/[a-z0-9.-]+\.[a-z]{2,}/i, relative(UI, file));
  }
  for (const file of sources.filter((f) => f.endsWith(".css"))) {
    assert.doesNotMatch(readFileSync(file, "utf8"), /url\(\s*["']?(https?:)?\/\//i, relative(UI, file));
  }
});

test("the hashes in each page's style policy are those of its inline styles", async () => {
  const { createHash } = await import("node:crypto");
  for (const file of sources.filter((f) => f.endsWith(".html"))) {
    const html = readFileSync(file, "utf8");
    const policy = /content="([^"]*style-src[^"]*)"/.exec(html)?.[1] ?? "";
    const allowed = (/style-src ([^;]*)/.exec(policy)?.[1] ?? "").match(/'sha256-[^']+'/g) ?? [];
    const wanted = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)].map(
      (m) => `'sha256-${createHash("sha256").update(m[1]).digest("base64")}'`);
    assert.deepEqual(allowed.sort(), wanted.sort(),
      `${relative(UI, file)}: put the new hash of its <style> into its style-src`);
  }
});
