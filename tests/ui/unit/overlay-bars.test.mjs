import { test } from "node:test";
import assert from "node:assert/strict";
import {
  OVERLAY_BAR_COUNT, barHeight, barLook, overlayStateLabel, processingBarHeight, recordingBarHeight,
  smoothLevel,
} from "../../../ui/assets/lib/overlay-bars.js";

test("state labels", () => {
  const cases = [["active", ""], ["recording", "Слушаю"], ["processing", "Обработка"],
    ["inserting", "Вставка"], ["busy", "Обрабатываю предыдущую…"], ["error", "Ошибка"],
    ["paused", ""], ["toString", ""], ["", ""]];
  for (const [state, label] of cases) assert.equal(overlayStateLabel(state), label, state);
});

test("bar colours follow the palette", () => {
  assert.deepEqual(barLook(0), {
    background: "linear-gradient(180deg, #2f6fc0 0%, #5aa0ea88 100%)",
    boxShadow: "0 0 6px #2f6fc055",
  });
  assert.equal(barLook(13).background, "linear-gradient(180deg, #00c7be 0%, #4a90e288 100%)");
  assert.equal(barLook(14).boxShadow, "0 0 6px #2f6fc055");
});

test("recording heights: a level below 0 is 0, full amplitude from about 0.346", () => {
  for (let f = 0; f < 200; f += 7) {
    for (let i = 0; i < OVERLAY_BAR_COUNT; i++) {
      assert.equal(recordingBarHeight(i, -0.5, f), 3);
      assert.equal(recordingBarHeight(i, 0, f), 3);
      const full = recordingBarHeight(i, 0.35, f);
      assert.equal(recordingBarHeight(i, 1, f), full);
      assert.equal(recordingBarHeight(i, 5, f), full);
      assert.ok(full <= 20, `${i} ${f} ${full}`);
      assert.ok(recordingBarHeight(i, 0.3, f) < full || full === 3);
    }
  }
  // The two middle bars reach about 19.6 px at their peak.
  let top = 0;
  for (let f = 0; f < 2000; f++) top = Math.max(top, recordingBarHeight(10, 1, f));
  assert.ok(top > 19.4 && top < 19.7, String(top));
});

test("processing heights stay within 5.08 and 19.25 and the bump travels", () => {
  let lo = Infinity;
  let hi = 0;
  for (let f = 0; f < 3000; f++) {
    for (let i = 0; i < OVERLAY_BAR_COUNT; i++) {
      const v = processingBarHeight(i, f);
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
    }
  }
  assert.ok(lo >= 5.08 - 1e-9 && hi <= 19.25 + 1e-9, `${lo} ${hi}`);
  const peakAt = (f) => {
    let best = 0;
    for (let i = 1; i < OVERLAY_BAR_COUNT; i++) {
      if (processingBarHeight(i, f) > processingBarHeight(best, f)) best = i;
    }
    return best;
  };
  assert.ok(peakAt(100) > peakAt(40));
});

test("other states draw 4 px bars", () => {
  for (const s of ["active", "busy", "error", "whatever"]) assert.equal(barHeight(s, 5, 1, 10), 4);
  assert.equal(barHeight("inserting", 5, 0, 10), processingBarHeight(5, 10));
});

test("smoothing moves 35 % of the way per frame", () => {
  assert.equal(smoothLevel(0, 1), 0.35);
  assert.ok(Math.abs(smoothLevel(0.35, 1) - 0.5775) < 1e-12);
  assert.equal(smoothLevel(0.5, 0.5), 0.5);
});
