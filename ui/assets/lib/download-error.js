// What the onboarding page tells the user about a model download that
// failed, read from the native error text: a Russian line first, the
// technical text as it came below it, and a hint that fits the cause (only a
// network fault asks to check the internet). Imports nothing, so Node's test
// runner loads it as it is.
//
// The native texts it reads (the download's error texts, English whatever
// the locale):
//   "download failed: <libcurl's description>"          no connection, DNS, TLS, time limit
//   "download failed: HTTP <code> <reason> for <url>"   the host answered an error
//   "failed to read model file: No space left on device" (or "Disk quota
//     exceeded", "File too large")                       a full disk
//   "sha256 mismatch: expected <hex>, got <hex>"         a damaged file
//   "size mismatch: expected <N> bytes, ..."             a file that is not the model
//   "failed to read model file: <other system text>"     another file-system fault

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
  wrongSize: {
    title: "Сервер моделей прислал файл не того размера.",
    hint: "Повторите загрузку позже — файл будет скачан заново.",
  },
  other: { title: DOWNLOAD_FAILED + ".", hint: null },
};

// The cause of a download failure: "network", "server", "disk", "damaged",
// "wrongSize", "other", or "unknown" when the native side gave no text.
export function downloadErrorKind(text) {
  const t = typeof text === "string" ? text : "";
  if (t.trim() === "") return "unknown";
  if (/^download failed: HTTP \d/.test(t)) return "server";
  if (t.startsWith("download failed: ")) return "network";
  if (/^failed to read model file: (No space left on device|Disk quota exceeded|File too large)$/.test(t)) {
    return "disk";
  }
  if (t.startsWith("sha256 mismatch: ")) return "damaged";
  if (t.startsWith("size mismatch: ")) return "wrongSize";
  return "other";
}

// { kind, title, detail, hint }: the Russian line, the native text (null
// when there is none) and the hint (null when none fits).
export function describeDownloadError(text) {
  const kind = downloadErrorKind(text);
  if (kind === "unknown") return { kind, title: DOWNLOAD_FAILED, detail: null, hint: null };
  return { kind, ...KINDS[kind], detail: text };
}
