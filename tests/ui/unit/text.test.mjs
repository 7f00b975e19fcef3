import { test } from "node:test";
import assert from "node:assert/strict";
import { truncateToBytes, utf8Length } from "../../../ui/assets/lib/text.js";

test("utf8Length counts bytes", () => {
  const cases = [["", 0], ["abc", 3], ["ж", 2], ["привет", 12], ["€", 3], ["😀", 4], ["a😀ж", 7]];
  for (const [text, n] of cases) assert.equal(utf8Length(text), n, text);
  assert.equal(utf8Length(Buffer.from("ёжик, hello 😀").toString()), Buffer.byteLength("ёжик, hello 😀"));
});

test("truncateToBytes keeps the beginning without splitting a character", () => {
  const cases = [
    ["abc", 3, "abc"], ["abcd", 3, "abc"], ["жжж", 5, "жж"], ["жжж", 4, "жж"], ["жжж", 1, ""],
    ["a😀", 4, "a"], ["a😀", 5, "a😀"], ["😀😀", 7, "😀"], ["", 0, ""], ["abc", 0, ""],
  ];
  for (const [text, limit, want] of cases) {
    assert.equal(truncateToBytes(text, limit), want, `${text} ${limit}`);
  }
  const long = "я".repeat(500);
  const cut = truncateToBytes(long, 780);
  assert.equal(utf8Length(cut), 780);
  assert.equal(truncateToBytes(long + "a", 781), "я".repeat(390));
});
