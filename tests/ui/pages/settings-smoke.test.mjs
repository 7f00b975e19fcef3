import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { openBrowser, openSettings, replies } from "./settings-fixture.mjs";

let browser;
before(async () => { browser = await openBrowser(); });
after(() => browser?.close());

test("smoke", async () => {
  const page = await openSettings(browser, replies());
  await page.waitForText(".badge", "скачана");
  await page.screenshot("/tmp/s-recognition.png");
  assert.ok(true);
});
