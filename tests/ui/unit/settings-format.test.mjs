import { test } from "node:test";
import assert from "node:assert/strict";
import { firstChars, formatSpeed, rangeText, readWordCount }
  from "../../../ui/assets/settings/format.js";

test("formatSpeed rounds halves up and words the unknown speed", () => {
  const cases = [[70, "~70с на фразу 10с"], [6.5, "~7с на фразу 10с"], [6.49, "~6с на фразу 10с"],
                 [0.4, "~0с на фразу 10с"], [197.18, "~197с на фразу 10с"],
                 [null, "медленно на этом ПК"], [undefined, "медленно на этом ПК"]];
  for (const [sec, want] of cases) assert.equal(formatSpeed(sec), want, String(sec));
});

test("firstChars never splits a character", () => {
  assert.equal(firstChars("абв", 2), "аб");
  assert.equal(firstChars("😀😀😀", 2), "😀😀");
  assert.equal(firstChars("short", 80), "short");
  assert.equal([...firstChars("ж".repeat(100), 80)].length, 80);
});

test("readWordCount takes whole numbers in range only", () => {
  const cases = [["", null], ["4", null], ["5", 5], ["12", 12], ["100", 100], ["101", null],
                 ["7.5", null], ["1e1", 10], [" 20 ", 20], ["abc", null], ["-5", null]];
  for (const [text, want] of cases) assert.equal(readWordCount(text, 5, 100), want, text);
  assert.equal(rangeText(5, 100), "Допустимо 5–100.");
});
