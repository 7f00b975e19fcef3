// Text measured in UTF-8 bytes, the unit in which the native side limits
// stored texts. Pure: no DOM.

// Bytes of one character (a lone surrogate is stored as the three bytes of
// the replacement character).
function charBytes(ch) {
  const cp = ch.codePointAt(0);
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// The UTF-8 length of a text in bytes.
export function utf8Length(text) {
  let n = 0;
  for (const ch of String(text)) n += charBytes(ch);
  return n;
}

// The text with characters removed from its end until its UTF-8 length is at
// most limit; a character outside the basic plane is removed whole.
export function truncateToBytes(text, limit) {
  const s = String(text);
  let n = 0;
  let end = 0;
  for (const ch of s) {
    n += charBytes(ch);
    if (n > limit) break;
    end += ch.length;
  }
  return s.slice(0, end);
}
