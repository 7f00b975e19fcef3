// What the first-run wizard says about a failed model download, for each
// kind of native error text: the Russian line, the native text kept below
// it, and a hint that fits (only a network fault asks to check the internet).
import { test } from "node:test";
import assert from "node:assert/strict";
import { describeDownloadError, downloadErrorKind } from "../../../ui/assets/lib/download-error.js";

const DIGEST_A = "8187".padEnd(64, "a");
const DIGEST_B = "00".padEnd(64, "f");

test("each native error text gets its kind, its Russian line and its hint", () => {
  const cases = [
    ["download failed: Could not resolve host: models.example", "network",
      "Не удалось скачать модель: нет связи с сервером моделей.", "Проверьте интернет и повторите загрузку."],
    ["download failed: Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server", "network",
      "Не удалось скачать модель: нет связи с сервером моделей.", "Проверьте интернет и повторите загрузку."],
    ["download failed: Operation timed out after 600000 milliseconds with 1234 out of 32152673 bytes received", "network",
      "Не удалось скачать модель: нет связи с сервером моделей.", "Проверьте интернет и повторите загрузку."],
    ["download failed: HTTP 404 Not Found for https://models.example/ggml-tiny-q5_1.bin", "server",
      "Не удалось скачать модель: сервер моделей ответил ошибкой.", "Повторите загрузку позже."],
    ["failed to read model file: No space left on device", "disk",
      "Не удалось сохранить модель: на диске нет места.", "Освободите место на диске и повторите загрузку."],
    ["failed to read model file: Disk quota exceeded", "disk",
      "Не удалось сохранить модель: на диске нет места.", "Освободите место на диске и повторите загрузку."],
    ["failed to read model file: File too large", "disk",
      "Не удалось сохранить модель: на диске нет места.", "Освободите место на диске и повторите загрузку."],
    [`sha256 mismatch: expected ${DIGEST_A}, got ${DIGEST_B}`, "damaged",
      "Скачанный файл модели повреждён.", "Повторите загрузку — файл будет скачан заново."],
    ["size mismatch: expected 32152673 bytes, the server announced 4294967296", "wrongSize",
      "Сервер моделей прислал файл не того размера.", "Повторите загрузку позже — файл будет скачан заново."],
    ["size mismatch: expected 32152673 bytes, the server sent more", "wrongSize",
      "Сервер моделей прислал файл не того размера.", "Повторите загрузку позже — файл будет скачан заново."],
    ["failed to read model file: Permission denied", "other", "Не удалось скачать модель.", null],
    ["failed to read model file: Read-only file system", "other", "Не удалось скачать модель.", null],
  ];
  for (const [text, kind, title, hint] of cases) {
    assert.equal(downloadErrorKind(text), kind, text);
    assert.deepEqual(describeDownloadError(text), { kind, title, detail: text, hint }, text);
  }
});

test("no text from the native side: the plain sentence, nothing below it", () => {
  for (const text of [null, undefined, "", "   "]) {
    assert.deepEqual(describeDownloadError(text),
      { kind: "unknown", title: "Не удалось скачать модель", detail: null, hint: null });
  }
});
