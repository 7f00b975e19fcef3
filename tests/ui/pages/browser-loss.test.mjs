// The harness itself: when the test browser's page process dies mid-test
// (as it rarely does under load), the test runs once more in a new browser
// of the same size, and the tests after it get a working browser too.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { startBrowser, test } from "../harness/browser.mjs";

let browser;
before(async () => {
  browser = await startBrowser();
  await browser.setSize(520, 640);
});
after(() => browser?.close());

const children = (pid, name) =>
  execFileSync("pgrep", ["-P", String(pid), "-f", name], { encoding: "utf8" }).trim().split("\n");

let runs = 0;
test("a page process that dies mid-test: the test runs again in a new browser", async () => {
  const page = await browser.open("/index.html#/history", { label: "history" });
  runs++;
  if (runs === 1) {
    const [mini] = children(browser.session.driver.pid, "MiniBrowser");
    execFileSync("kill", ["-KILL", ...children(mini, "WebKitWebProcess")]);
    await page.waitFor(() => false); // ends at once: the session is gone
  }
  assert.equal(await page.eval(() => innerWidth), 520);
});

test("the next test has a browser that works", async () => {
  assert.equal(runs, 2);
  const page = await browser.open("/index.html#/history", { label: "history" });
  assert.equal(await page.eval(() => document.title), "Орлиск");
});
