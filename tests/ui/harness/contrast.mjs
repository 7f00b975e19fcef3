// Measures, in the page, the contrast of every visible text against what is
// drawn behind it, as WCAG 2 defines the ratio ((L1 + 0.05) / (L2 + 0.05)
// of the relative luminances), and returns the texts below a limit.
//
//   const low = await lowContrastTexts(page);            // 4.5:1, the whole page
//   assert.deepEqual(low, []);
//   await lowContrastTexts(page, { scope: ".confirm-box" });
//   await lowContrastTexts(page, { backdrops: ["#ffffff", "#000000"] });  // a transparent page
//
// What is behind a text is worked out from the computed styles, at the
// corners and the middle of each line box of the text: from the page's
// backdrop (the html element's colour, or the given colours for a page
// drawn over the desktop), every ancestor's background colour and
// background gradients (evaluated at that point: linear and radial ones,
// with their stops, sizes and positions, fixed ones against the window) are
// laid over each other, and so are decorations drawn under the text that
// are not its ancestors (elements hidden from assistive technology, like
// the glows); a layer drawn at a small size of its own (an arrow icon) is
// left out. The worst ratio over the points counts. A text filled with a
// gradient (background-clip: text) counts each colour of that gradient.
// Group opacity below 1 is laid onto the text's alpha. Checked: text nodes,
// the values and placeholders of fields, and selects. A placeholder's colour
// is read from the style sheets' ::placeholder rules that match the field
// (the last one wins; none: the engine's own dark grey), since this engine's
// getComputedStyle(field, "::placeholder") gives the field's own colour. Not checked, as WCAG
// exempts them: disabled controls and the texts of their labels, and
// anything hidden, invisible or of zero opacity.

export const AA_NORMAL = 4.5;

export function lowContrastTexts(page, { min = AA_NORMAL, scope = "body", backdrops = null } = {}) {
  return page.eval(measureInPage, min, scope, backdrops);
}

// Runs in the page; self-contained.
function measureInPage(min, scopeSelector, backdrops) {
  const WHITE = { r: 255, g: 255, b: 255, a: 1 };
  const CLEAR = { r: 0, g: 0, b: 0, a: 0 };
  const parse = (text) => {
    const t = String(text).trim();
    if (t === "transparent") return CLEAR;
    if (/^#[0-9a-f]{6}$/i.test(t)) {
      const n = parseInt(t.slice(1), 16);
      return { r: n >> 16, g: (n >> 8) & 255, b: n & 255, a: 1 };
    }
    const m = /^rgba?\(([^)]*)\)/.exec(t);
    if (!m) return null;
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map((v) =>
      (v.endsWith("%") ? parseFloat(v) / 100 : parseFloat(v)));
    return { r: p[0], g: p[1], b: p[2], a: p.length > 3 ? p[3] : 1 };
  };
  const over = (top, below) => ({
    r: top.r * top.a + below.r * (1 - top.a),
    g: top.g * top.a + below.g * (1 - top.a),
    b: top.b * top.a + below.b * (1 - top.a),
    a: 1,
  });
  const channel = (v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  const lum = (c) => 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  const ratio = (a, b) => {
    const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  const hex = (c) => "#" + [c.r, c.g, c.b].map((v) => Math.round(v).toString(16).padStart(2, "0")).join("");

  // "a(b, c), d" -> ["a(b, c)", " d"]
  function topLevelParts(text) {
    const parts = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < text.length; i++) {
      if (text[i] === "(") depth++;
      else if (text[i] === ")") depth--;
      else if (text[i] === "," && depth === 0) {
        parts.push(text.slice(start, i));
        start = i + 1;
      }
    }
    parts.push(text.slice(start));
    return parts.map((x) => x.trim());
  }
  const length = (v, full) => (String(v).endsWith("%") ? parseFloat(v) / 100 * full : parseFloat(v));

  // A gradient's colour stops: [{ color, at (0..1 of the ray, or null) }],
  // positions filled in as CSS does.
  function stopsOf(parts, rayLength) {
    const stops = parts.map((part) => {
      const m = /^(rgba?\([^)]*\)|transparent|#[0-9a-f]{6})\s*(\S+)?/i.exec(part);
      if (!m) return null;
      return { color: parse(m[1]), at: m[2] === undefined ? null : length(m[2], rayLength) / rayLength };
    }).filter(Boolean);
    if (stops.length === 0) return stops;
    if (stops[0].at === null) stops[0].at = 0;
    if (stops[stops.length - 1].at === null) stops[stops.length - 1].at = 1;
    for (let i = 1; i < stops.length; i++) {
      if (stops[i].at !== null) continue;
      let j = i;
      while (stops[j].at === null) j++;
      const from = stops[i - 1].at;
      for (let k = i; k < j; k++) stops[k].at = from + (stops[j].at - from) * (k - i + 1) / (j - i + 1);
    }
    return stops;
  }
  // The colour at t along the stops, mixed with premultiplied alpha.
  function colorAt(stops, t) {
    if (t <= stops[0].at) return stops[0].color;
    for (let i = 1; i < stops.length; i++) {
      const a = stops[i - 1];
      const b = stops[i];
      if (t > b.at) continue;
      const f = b.at === a.at ? 1 : (t - a.at) / (b.at - a.at);
      const alpha = a.color.a + (b.color.a - a.color.a) * f;
      if (alpha === 0) return CLEAR;
      const mix = (k) => (a.color[k] * a.color.a + (b.color[k] * b.color.a - a.color[k] * a.color.a) * f) / alpha;
      return { r: mix("r"), g: mix("g"), b: mix("b"), a: alpha };
    }
    return stops[stops.length - 1].color;
  }
  // The colour of one gradient layer at point (x, y) of a box.
  function layerAt(layer, box, x, y) {
    const m = /^(linear|radial)-gradient\((.*)\)$/s.exec(layer);
    if (!m) return CLEAR;
    const parts = topLevelParts(m[2]);
    const first = parts[0];
    const hasPrelude = !/^(rgba?\(|transparent|#)/i.test(first);
    const colors = hasPrelude ? parts.slice(1) : parts;
    const px = x - box.left;
    const py = y - box.top;
    if (m[1] === "linear") {
      let angle = 180;
      if (hasPrelude) {
        const deg = /(-?[\d.]+)deg/.exec(first);
        if (deg) angle = parseFloat(deg[1]);
        else {
          const sides = { "to top": 0, "to right": 90, "to bottom": 180, "to left": 270 };
          angle = sides[first] ?? 180;
        }
      }
      const rad = angle * Math.PI / 180;
      const dx = Math.sin(rad);
      const dy = -Math.cos(rad);
      const ray = Math.abs(box.width * dx) + Math.abs(box.height * dy);
      const t = ((px - box.width / 2) * dx + (py - box.height / 2) * dy) / ray + 0.5;
      return colorAt(stopsOf(colors, ray), t);
    }
    // radial: [circle|ellipse] [size] [at X Y]
    const prelude = hasPrelude ? first : "";
    const at = /at\s+(\S+)\s+(\S+)/.exec(prelude);
    const cx = at ? length(at[1], box.width) : box.width / 2;
    const cy = at ? length(at[2], box.height) : box.height / 2;
    const shapeAndSize = prelude.replace(/at\s+\S+\s+\S+/, "").trim().split(/\s+/).filter(Boolean);
    const circle = shapeAndSize.includes("circle");
    const sizes = shapeAndSize.filter((w) => /^-?[\d.]+(px|%)$/.test(w));
    const sideX = Math.max(cx, box.width - cx);
    const sideY = Math.max(cy, box.height - cy);
    let rx;
    let ry;
    if (sizes.length >= 1) {
      rx = length(sizes[0], box.width);
      ry = sizes.length > 1 ? length(sizes[1], box.height) : rx;
    } else if (circle) {
      rx = ry = Math.hypot(sideX, sideY);  // farthest-corner
    } else {
      rx = sideX * Math.SQRT2;
      ry = sideY * Math.SQRT2;
    }
    const t = Math.hypot((px - cx) / rx, (py - cy) / ry);
    return colorAt(stopsOf(colors, rx), t);
  }

  // The opaque colour under point (x, y) of el's content; el's own
  // background image is left out when the text is filled with it.
  function behindAt(el, x, y, ownImage = true) {
    let below;
    if (el === document.documentElement) {
      const base = backdrops ? null : parse(getComputedStyle(el).backgroundColor);
      below = backdrops ? backdrops.map(parse) : [over(base ?? WHITE, WHITE)];
    } else {
      below = behindAt(el.parentElement ?? document.documentElement, x, y);
    }
    return below.map((c) => paint(el, c, x, y, ownImage));
  }
  function paint(el, below, x, y, ownImage = true) {
    const style = getComputedStyle(el);
    const bg = parse(style.backgroundColor);
    let out = bg && bg.a > 0 ? over(bg, below) : below;
    if (ownImage && style.backgroundImage && style.backgroundImage !== "none") {
      const fixed = style.backgroundAttachment === "fixed";
      const r = el.getBoundingClientRect();
      const box = fixed ? { left: 0, top: 0, width: innerWidth, height: innerHeight }
                        : { left: r.left, top: r.top, width: r.width, height: r.height };
      // A layer drawn at a small size of its own (a select's arrow) is an
      // icon, not what the text stands on.
      const sizes = topLevelParts(style.backgroundSize);
      const layers = topLevelParts(style.backgroundImage);
      for (let i = layers.length - 1; i >= 0; i--) {
        const size = sizes[i % sizes.length] ?? "auto";
        if (/\d+px/.test(size)) continue;
        out = over(layerAt(layers[i], box, x, y), out);
      }
    }
    return out;
  }
  // Decorations drawn under the page's texts that are not their ancestors.
  const decorations = [...document.querySelectorAll("[aria-hidden=true]")]
    .filter((d) => d.textContent.trim() === "" && !d.closest("dialog"));
  function underPoint(el, x, y, ownImage) {
    return behindAt(el, x, y, ownImage).map((c) => {
      let out = c;
      for (const d of decorations) {
        if (d.contains(el) || el.contains(d)) continue;
        const r = d.getBoundingClientRect();
        if (x < r.left || x > r.right || y < r.top || y > r.bottom) continue;
        if (getComputedStyle(d).visibility === "hidden") continue;
        out = paint(d, out, x, y);
      }
      return out;
    });
  }

  function shown(el) {
    if (!el.getClientRects().length) return false;
    for (let e = el; e; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.visibility === "hidden" || s.display === "none" || parseFloat(s.opacity) === 0) return false;
    }
    return true;
  }
  function groupOpacity(el) {
    let o = 1;
    for (let e = el; e; e = e.parentElement) o *= parseFloat(getComputedStyle(e).opacity);
    return o;
  }
  function disabled(el) {
    const control = el.closest("button, input, select, textarea, label");
    if (!control) return false;
    if (control.disabled) return true;
    if (control.tagName === "LABEL") {
      const c = control.control ?? control.querySelector("input, select, textarea");
      return Boolean(c && c.disabled);
    }
    return false;
  }
  // Corners and middle of each box, pulled 1 px inwards.
  function pointsOf(rects) {
    const out = [];
    for (const r of rects) {
      if (r.width < 1 || r.height < 1) continue;
      const [l, t, rr, b] = [r.left + 1, r.top + 1, r.right - 1, r.bottom - 1];
      out.push([l, t], [rr, t], [l, b], [rr, b], [(l + rr) / 2, (t + b) / 2]);
    }
    return out;
  }

  function check(el, sample, rects, colorText, textIsOwnImage) {
    const style = getComputedStyle(el);
    const clipped = /text/.test(style.webkitBackgroundClip || style.backgroundClip || "");
    const color = parse(colorText ?? style.color);
    const opacity = groupOpacity(el);
    let worst = null;
    for (const [x, y] of pointsOf(rects)) {
      let fills;
      if (clipped && color && color.a === 0) {
        const r = el.getBoundingClientRect();
        const box = { left: r.left, top: r.top, width: r.width, height: r.height };
        fills = topLevelParts(style.backgroundImage).map((l) => layerAt(l, box, x, y));
      } else {
        fills = color ? [color] : [];
      }
      for (const b of underPoint(el, x, y, !(clipped && textIsOwnImage))) {
        for (const f of fills) {
          const text = over({ ...f, a: f.a * opacity }, b);
          const q = ratio(text, b);
          if (!worst || q < worst.ratio) worst = { ratio: q, color: hex(text), background: hex(b) };
        }
      }
    }
    if (worst && worst.ratio < min) {
      const cls = typeof el.className === "string" && el.className.trim() !== ""
        ? "." + el.className.trim().split(/\s+/).join(".") : "";
      return [{ text: sample.slice(0, 60), ratio: Math.round(worst.ratio * 100) / 100,
                color: worst.color, background: worst.background,
                where: el.tagName.toLowerCase() + cls }];
    }
    return [];
  }

  // The colour of a field's placeholder, as its style sheets set it.
  const PLACEHOLDER = /::(-webkit-input-)?placeholder/;
  function placeholderColor(field) {
    let color = "darkgray";
    const walk = (rules) => {
      for (const rule of rules) {
        if (rule.styleSheet) walk(rule.styleSheet.cssRules);  // @import
        else if (rule.media && rule.cssRules) {
          if (matchMedia(rule.media.mediaText).matches) walk(rule.cssRules);
        } else if (rule.selectorText && rule.style.color) {
          const hit = topLevelParts(rule.selectorText).some((part) =>
            PLACEHOLDER.test(part) && field.matches(part.replace(PLACEHOLDER, "") || "*"));
          if (hit) color = rule.style.color;
        }
      }
    };
    for (const sheet of document.styleSheets) walk(sheet.cssRules);
    // Resolved where the field is, for var() and named colours.
    const probe = document.createElement("span");
    probe.style.color = color;
    field.parentElement.append(probe);
    const resolved = getComputedStyle(probe).color;
    probe.remove();
    return resolved;
  }

  const scope = document.querySelector(scopeSelector);
  if (!scope) return [{ text: `no ${scopeSelector}`, ratio: 0 }];
  const low = [];
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    if (!el || n.textContent.trim() === "") continue;
    if (["SCRIPT", "STYLE", "OPTION", "TEXTAREA"].includes(el.tagName)) continue;
    if (!shown(el) || disabled(el)) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    low.push(...check(el, n.textContent.trim(), [...range.getClientRects()], null, true));
  }
  for (const field of scope.querySelectorAll("input, textarea, select")) {
    if (!shown(field) || field.disabled || ["checkbox", "radio", "file", "hidden"].includes(field.type)) continue;
    const rects = [field.getBoundingClientRect()];
    if (field.tagName === "SELECT") {
      low.push(...check(field, field.selectedOptions[0]?.textContent ?? "", rects, null, false));
    } else if (field.value !== "") {
      low.push(...check(field, field.value, rects, null, false));
    } else if (field.placeholder) {
      low.push(...check(field, field.placeholder, rects, placeholderColor(field), false));
    }
  }
  return low;
}
