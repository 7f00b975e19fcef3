// The overlay's level meter as numbers: the state labels, the bar colours,
// the per-frame smoothing of the level and the height of each bar. Pure: no
// DOM, so Node can import it.

export const OVERLAY_BAR_COUNT = 22;

export const OVERLAY_BAR_PALETTE = Object.freeze([
  "#2f6fc0", "#3a7fd4", "#4a90e2", "#5aa0ea", "#00a8e8", "#00c7be", "#4a90e2",
  "#5aa0ea", "#6eb5f5", "#4a90e2", "#3a7fd4", "#2f6fc0", "#4a90e2", "#00c7be",
]);

const LABELS = Object.freeze({
  active: "",
  recording: "Слушаю",
  processing: "Обработка",
  inserting: "Вставка",
  busy: "Обрабатываю предыдущую…",
  error: "Ошибка",
});

// The text shown in the pill for a state; empty for unknown names.
export function overlayStateLabel(state) {
  return Object.hasOwn(LABELS, state) ? LABELS[state] : "";
}

// The look of bar i: its top-to-bottom gradient and its glow.
export function barLook(i) {
  const p = OVERLAY_BAR_PALETTE;
  const from = p[i % p.length];
  const to = p[(i + 3) % p.length];
  return {
    background: `linear-gradient(180deg, ${from} 0%, ${to}88 100%)`,
    boxShadow: `0 0 6px ${from}55`,
  };
}

// One smoothing step per animation frame: the shown level moves 35 % of the
// way towards the target.
export function smoothLevel(shown, target) {
  return shown + (target - shown) * 0.35;
}

const MIDDLE = (OVERLAY_BAR_COUNT - 1) / 2;

// Height in CSS pixels of bar i while recording, at shown level and frame f.
export function recordingBarHeight(i, level, frame) {
  const amplitude = Math.min(1, 1.7 * Math.sqrt(Math.max(0, level)));
  const envelope = 1 - (0.5 * Math.abs(i - MIDDLE)) / MIDDLE;
  const flicker = 0.78 + 0.22 * Math.sin(0.9 * i + 0.22 * frame);
  return 3 + amplitude * envelope * flicker * 17;
}

// Height of bar i while processing or inserting: a bump travelling left to
// right by 0.22 bars per frame over a gentle ripple.
export function processingBarHeight(i, frame) {
  const centre = ((0.22 * frame) % (OVERLAY_BAR_COUNT + 8)) - 4;
  const bump = 0.85 * Math.exp(-((i - centre) ** 2) / 7);
  return 3 + (0.28 + 0.12 * Math.sin(0.12 * frame + 0.5 * i) + bump) * 13;
}

// Height of bar i in a state, or 4 px in states that show no level.
export function barHeight(state, i, level, frame) {
  if (state === "recording") return recordingBarHeight(i, level, frame);
  if (state === "processing" || state === "inserting") return processingBarHeight(i, frame);
  return 4;
}

// Whether a state animates its bars every frame.
export function animatesBars(state) {
  return state === "recording" || state === "processing" || state === "inserting";
}
