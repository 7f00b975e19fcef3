// Pure texts of the settings tabs; no DOM, so `node --test` imports it as is.

// "~7с на фразу 10с" for seconds per 10 s of speech; none gives the words
// used when there is nothing to go by.
export function formatSpeed(secPer10s) {
  if (secPer10s === undefined || secPer10s === null || Number.isNaN(secPer10s)) {
    return "медленно на этом ПК";
  }
  return "~" + Math.floor(secPer10s + 0.5) + "с на фразу 10с";
}

// The first `count` characters of a text, never splitting a character.
export function firstChars(text, count) {
  const chars = Array.from(String(text));
  return chars.length <= count ? String(text) : chars.slice(0, count).join("");
}

// The range text of a number field: "Допустимо 5–100."
export function rangeText(min, max) {
  return "Допустимо " + min + "–" + max + ".";
}

// Reads the minimum-word field: the whole number, or none when the text is
// not a whole number inside [min, max]. An empty field reads as 0.
export function readWordCount(text, min, max) {
  const n = String(text).trim() === "" ? 0 : Number(text);
  if (!Number.isInteger(n) || n < min || n > max) return null;
  return n;
}
