// The onboarding wizard's rules that need no page: its steps, the download
// label, the microphone meter's bars and the small text helpers. Imports
// nothing, so Node's test runner loads it as it is.

// The visible steps in order. The download step is shown as "mode".
export const ONBOARDING_STEPS = Object.freeze([
  { id: "welcome", label: "Старт" },
  { id: "how", label: "Диктовка" },
  { id: "mode", label: "Режим" },
  { id: "test", label: "Микрофон" },
  { id: "features", label: "Возможности" },
  { id: "done", label: "Готово" },
]);

// Bar colours of the microphone meter, left to right.
export const SPECTRUM_COLORS = Object.freeze([
  "#4a90e2", "#3aa0ea", "#00c7be", "#2fd6c4", "#00c7be", "#3aa0ea", "#4a90e2", "#5aa0ea", "#00c7be",
]);

// Shown until the settings (hotkey) and the model status arrive.
export const DEFAULT_HOTKEY_LABEL = "Ctrl+Win";
export const DEFAULT_MODEL_FILE = "ggml-tiny-q5_1.bin";

// Size of that file (32,152,673 bytes), as the settings' model list names it.
export const TINY_MODEL_SIZE = "~31 МБ";

// Position of a step in ONBOARDING_STEPS; the download step counts as "mode".
export function stepIndex(step) {
  const id = step === "download" ? "mode" : step;
  return ONBOARDING_STEPS.findIndex((s) => s.id === id);
}

const MIB = 1048576;

// "12.3 МБ": bytes in MiB with one decimal, ties rounded up; "…" for an
// unknown (zero, negative or missing) size.
export function formatMegabytes(bytes) {
  const n = Number(bytes);
  if (!Number.isFinite(n) || n <= 0) return "…";
  // Whole tenths in integer arithmetic, so that 0.25 MiB is a real tie.
  const tenths = Math.floor((Math.floor(n) * 10 + MIB / 2) / MIB);
  return `${Math.floor(tenths / 10)}.${tenths % 10} МБ`;
}

// The line under the download bar for a DownloadProgress (or none).
export function downloadLabel(progress) {
  const p = progress ?? {};
  if (p.phase === "verifying") return "Проверка целостности…";
  return `Скачано ${formatMegabytes(p.downloaded_bytes)} из ${formatMegabytes(p.total_bytes)} · ${numberOr0(p.percent)}%`;
}

// Width of the download bar's fill, 0 to 100.
export function downloadPercent(progress) {
  return Math.min(100, Math.max(0, numberOr0(progress?.percent)));
}

// The nine bars of the microphone meter for a level (0..1) and whether a
// test runs: each bar's colour, height (percent of the meter) and animation
// delay (seconds). At rest the bars form a fixed arch.
export function spectrumBars(level, active) {
  const lv = numberOr0(level);
  const mid = (SPECTRUM_COLORS.length - 1) / 2;
  return SPECTRUM_COLORS.map((color, i) => {
    const base = 0.42 + (1 - Math.abs(i - mid) / mid) * 0.38;
    const boost = active ? 0.25 + lv * (0.75 + ((7 * i) % 5) * 0.08) : 0;
    const value = Math.min(1, base + boost);
    return { color, height: Math.max(28, value * 100), delay: i * 0.05 };
  });
}

// The key caps of a hotkey label: split at "+" only, each part trimmed.
export function hotkeyParts(label) {
  return (label || DEFAULT_HOTKEY_LABEL).split("+").map((part) => part.trim());
}

// "от 8 слов", "от 21 слова": the rewrite's word minimum as a phrase.
export function fromWords(n) {
  const word = n % 10 === 1 && n % 100 !== 11 ? "слова" : "слов";
  return `от ${n} ${word}`;
}

function numberOr0(v) {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}
