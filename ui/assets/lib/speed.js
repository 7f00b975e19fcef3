// How fast each speech model recognises on this computer: the measured
// real-time factors of the settings, scaled by model size where a size has
// not been measured. Pure: no DOM.

// More than 3 s of recognition per second of speech counts as slow.
export const SLOW_RTF = 3;

// Relative size of each model.
export const MODEL_WEIGHTS = Object.freeze({ tiny: 39, base: 74, small: 244, medium: 769 });

// Where a measured factor is sought when the wanted size has none.
export const REFERENCE_ORDER = Object.freeze(["medium", "small", "base", "tiny"]);

function factorOf(perfRtf, size) {
  const v = perfRtf?.[size];
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

// { secPer10s: number | null, slow: boolean, measured: boolean } for the
// model size, from the settings' perf_rtf and the processor-core count.
export function estimateModelSpeed(perfRtf, size, perfThreads) {
  let factor = factorOf(perfRtf, size);
  const measured = factor !== null;
  if (!measured) {
    const ref = REFERENCE_ORDER.find((s) => factorOf(perfRtf, s) !== null);
    if (ref !== undefined && MODEL_WEIGHTS[size] !== undefined) {
      factor = (factorOf(perfRtf, ref) * MODEL_WEIGHTS[size]) / MODEL_WEIGHTS[ref];
    }
  }
  if (factor === null) {
    return {
      secPer10s: null,
      measured: false,
      slow: typeof perfThreads === "number" && perfThreads <= 4 && (size === "small" || size === "medium"),
    };
  }
  return { secPer10s: factor * 10, slow: factor > SLOW_RTF, measured };
}
