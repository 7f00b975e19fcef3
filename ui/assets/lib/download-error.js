// What the onboarding page tells the user about a model download that
// failed, read from the native error text: a Russian line first, the
// technical text as it came below it, and a hint that fits the cause (only a
// network fault asks to check the internet). Imports nothing, so Node's test
// runner loads it as it is.
//
// The native texts it reads (the download's error texts):
//   "download failed: <transport or HTTP fault>"          the network / the server
//   "... No space left on device" / "Disk quota exceeded" a full disk
//   "sha256 mismatch: expected <hex>, got <hex>"          a damaged file
//   "download failed: ... larger than ..."                 a file that is not the model

export const DOWNLOAD_FAILED = "Не удалось скачать модель";

const KINDS = {
  network: {
    title: "Не удалось скачать модель: нет связи с сервером моделей.",
    hint: "Проверьте интернет и повторите загрузку.",
  },
  server: {
    title: "Не удалось скачать модель: сервер моделей ответил ошибкой.",
    hint: "Повторите загрузку позже.",
  },
  disk: {
    title: "Не удалось сохранить модель: на диске нет места.",
    hint: "Освободите место на диске и повторите загрузку.",
  },
  damaged: {
    title: "Скачанный файл модели повреждён.",
    hint: "Повторите загрузку — файл будет скачан заново.",
  },
  other: { title: DOWNLOAD_FAILED + ".", hint: null },
};

// The cause of a download failure: "network", "server", "disk", "damaged",
// "other", or "unknown" when the native side gave no text.
export function downloadErrorKind(text) {
  const t = typeof text === "string" ? text : "";
  if (t.trim() === "") return "unknown";
  if (/no space left on device|disk quota exceeded|file too large/i.test(t)) return "disk";
  if (/^sha256 mismatch\b/i.test(t) || /\blarger than\b|\btoo large\b|\boversized\b/i.test(t)) {
    return "damaged";
  }
  if (/^download failed: HTTP \d/i.test(t)) return "server";
  if (/^download failed\b/i.test(t)) return "network";
  return "other";
}

// { kind, title, detail, hint }: the Russian line, the native text (null
// when there is none) and the hint (null when none fits).
export function describeDownloadError(text) {
  const kind = downloadErrorKind(text);
  if (kind === "unknown") return { kind, title: DOWNLOAD_FAILED, detail: null, hint: null };
  return { kind, ...KINDS[kind], detail: text };
}
