import { test } from "node:test";
import assert from "node:assert/strict";
import { estimateModelSpeed } from "../../../ui/assets/lib/speed.js";

const near = (a, b) => Math.abs(a - b) < 1e-9;

test("only tiny measured at 1.0: medium is scaled from it", () => {
  const e = estimateModelSpeed({ tiny: 1.0 }, "medium", 8);
  assert.ok(near(e.secPer10s, (769 / 39) * 10), String(e.secPer10s));
  assert.equal(e.slow, true);
  assert.equal(e.measured, false);
  assert.ok(Math.abs(e.secPer10s - 197) < 0.2);
});

test("a size's own factor wins; others scale from the first in the reference order", () => {
  const rtf = { medium: 0.9, tiny: 0.1 };
  assert.deepEqual(estimateModelSpeed(rtf, "tiny", 8), { secPer10s: 1, slow: false, measured: true });
  const base = estimateModelSpeed(rtf, "base", 8);
  assert.ok(near(base.secPer10s, ((0.9 * 74) / 769) * 10));
  assert.equal(base.measured, false);
  const small = estimateModelSpeed({ base: 0.5 }, "small", 8);
  assert.ok(Math.abs(small.secPer10s / 10 - 1.65) < 0.005);
});

test("with no measurement, slow by core count", () => {
  const cases = [
    [4, { tiny: false, base: false, small: true, medium: true }],
    [2, { tiny: false, base: false, small: true, medium: true }],
    [6, { tiny: false, base: false, small: false, medium: false }],
  ];
  for (const [threads, slow] of cases) {
    for (const [size, want] of Object.entries(slow)) {
      for (const rtf of [{}, null, undefined, { tiny: null, base: null }]) {
        const e = estimateModelSpeed(rtf, size, threads);
        assert.deepEqual(e, { secPer10s: null, measured: false, slow: want }, `${size} ${threads}`);
      }
    }
  }
});

test("a factor of exactly 3 is not slow; just above is", () => {
  assert.equal(estimateModelSpeed({ small: 3 }, "small", 2).slow, false);
  assert.equal(estimateModelSpeed({ small: 3.0001 }, "small", 2).slow, true);
});
