// The onboarding wizard's pure rules: steps, download label, meter bars and
// the hotkey caps.
import { test } from "node:test";
import assert from "node:assert/strict";

import {
  ONBOARDING_STEPS, downloadLabel, downloadPercent, formatMegabytes, fromWords, hotkeyParts,
  spectrumBars, stepIndex,
} from "../../../ui/assets/lib/onboarding.js";

test("the download step is shown as the mode step", () => {
  assert.deepEqual(ONBOARDING_STEPS.map((s) => s.id), ["welcome", "how", "mode", "test", "features", "done"]);
  for (const [step, index] of [["welcome", 0], ["mode", 2], ["download", 2], ["test", 3], ["done", 5]]) {
    assert.equal(stepIndex(step), index, step);
  }
});

test("megabytes: one decimal, ties up, unknown sizes as an ellipsis", () => {
  const cases = [
    [0, "…"], [-5, "…"], [undefined, "…"], [null, "…"], ["x", "…"],
    [1, "0.0 МБ"],
    [1048576, "1.0 МБ"],
    [262144, "0.3 МБ"],          // 0.25 MiB exactly: a tie, rounded up
    [262143, "0.2 МБ"],
    [32152673, "30.7 МБ"],
    [12 * 1048576 + 52428, "12.0 МБ"],
    [12 * 1048576 + 52429, "12.1 МБ"],
  ];
  for (const [bytes, text] of cases) assert.equal(formatMegabytes(bytes), text, String(bytes));
});

test("download label before, during and after the transfer", () => {
  assert.equal(downloadLabel(null), "Скачано … из … · 0%");
  assert.equal(downloadLabel({ downloaded_bytes: 5 * 1048576, total_bytes: 0, percent: 0, phase: "downloading" }),
    "Скачано 5.0 МБ из … · 0%");
  assert.equal(downloadLabel({ downloaded_bytes: 1048576, total_bytes: 2097152, percent: 50, phase: "downloading" }),
    "Скачано 1.0 МБ из 2.0 МБ · 50%");
  assert.equal(downloadLabel({ downloaded_bytes: 0, total_bytes: 0, percent: 100, phase: "verifying" }),
    "Проверка целостности…");
  assert.equal(downloadPercent(null), 0);
  assert.equal(downloadPercent({ percent: 42 }), 42);
  assert.equal(downloadPercent({ percent: 140 }), 100);
});

test("meter: a fixed arch at rest, raised while active, full at level 1", () => {
  const heights = (level, active) => spectrumBars(level, active).map((b) => Math.round(b.height * 10) / 10);
  assert.deepEqual(heights(0, false), [42, 51.5, 61, 70.5, 80, 70.5, 61, 51.5, 42]);
  assert.deepEqual(heights(0.9, false), heights(0, false));
  assert.deepEqual(heights(0, true), [67, 76.5, 86, 95.5, 100, 95.5, 86, 76.5, 67]);
  assert.deepEqual(heights(1, true), Array(9).fill(100));
  const bars = spectrumBars(0.5, true);
  assert.deepEqual(bars.map((b) => b.color),
    ["#4a90e2", "#3aa0ea", "#00c7be", "#2fd6c4", "#00c7be", "#3aa0ea", "#4a90e2", "#5aa0ea", "#00c7be"]);
  assert.deepEqual(bars.map((b) => Math.round(b.delay * 100)), [0, 5, 10, 15, 20, 25, 30, 35, 40]);
  // Bar 1 at level 0.3: 0.515 + 0.25 + 0.3 × (0.75 + 2 × 0.08) is over 1.
  assert.equal(spectrumBars(0.3, true)[1].height, 100);
  assert.ok(Math.abs(spectrumBars(0.1, true)[0].height - (42 + 25 + 7.5)) < 1e-9);
});

test("hotkey caps split at '+' only", () => {
  const cases = [
    ["Ctrl+Win", ["Ctrl", "Win"]],
    ["Right Alt", ["Right Alt"]],
    ["Right Alt+Shift", ["Right Alt", "Shift"]],
    ["Ctrl + Shift + F4", ["Ctrl", "Shift", "F4"]],
    ["", ["Ctrl", "Win"]],
  ];
  for (const [label, parts] of cases) assert.deepEqual(hotkeyParts(label), parts, label);
});

test("word minimum phrase", () => {
  for (const [n, text] of [[5, "от 5 слов"], [8, "от 8 слов"], [11, "от 11 слов"], [21, "от 21 слова"], [100, "от 100 слов"]]) {
    assert.equal(fromWords(n), text);
  }
});
