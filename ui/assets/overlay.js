// The script of overlay.html: the pill that shows the dictation state. The
// overlay window's controller drives it with four events; the page takes no
// pointer input (the window lets every click through), emits nothing and
// calls one command, get_settings, once at load for the hotkey label.

import { formatBinding, getSettings, listen, outcome } from "./api.js";
import { h } from "./dom.js";
import {
  OVERLAY_BAR_COUNT, animatesBars, barHeight, barLook, framesBetween, levelSettled, needsFrames,
  overlayStateLabel, smoothLevel,
} from "./lib/overlay-bars.js";

const indicator = document.getElementById("indicator");
const tooltip = document.getElementById("tooltip");
const spectrum = document.getElementById("spectrum");
const label = document.getElementById("label");

const view = {
  state: "active",
  target: 0,    // the last level received
  shown: 0,     // the smoothed level that is drawn
  frame: 0,     // one more per animation frame, never reset
  hotkey: "",
  hovered: false,
};
const bars = [];
// The frame loop runs only while something moves. While it sleeps,
// `sleptAt` holds the time of the last frame counted, so the counter can
// catch up when the loop wakes.
let frameRequested = false;
let sleptAt = performance.now();

function levelOf(value) {
  const v = Number(value);
  return Number.isFinite(v) ? v : 0;
}

function drawBars() {
  for (let i = 0; i < bars.length; i++) {
    bars[i].style.height = `${barHeight(view.state, i, view.shown, view.frame)}px`;
  }
}

// The hint shows only while resting and hovered; the window gets no pointer
// events, so the controller reports the hover.
function refreshHint() {
  indicator.classList.toggle("hint-visible", view.hovered && view.state === "active");
}

function refreshTooltip() {
  if (view.hotkey !== "") tooltip.textContent = `Зажмите ${view.hotkey} — диктовать`;
}

// Brings the frame counter up to now while the loop sleeps.
function catchUpFrames(now) {
  if (sleptAt === null) return;
  view.frame += framesBetween(sleptAt, now);
  sleptAt = now;
}

function wakeFrameLoop() {
  if (frameRequested || !needsFrames(view.state, view.shown, view.target)) return;
  frameRequested = true;
  requestAnimationFrame(overlayFrame);
}

// `words`, when a non-empty text, is what the pill says instead of the
// state's own word (an error that names what happened).
function applyOverlayState(state, level, words) {
  catchUpFrames(performance.now());
  view.state = String(state);
  view.target = levelOf(level);
  view.shown = view.state === "recording" ? view.target : 0;
  // A name the page does not know keeps the base look.
  indicator.className = `indicator indicator--${view.state.replace(/\s+/g, "-")}`;
  label.textContent = typeof words === "string" && words !== "" ? words : overlayStateLabel(view.state);
  refreshHint();
  drawBars();
  wakeFrameLoop();
}

function overlayFrame(now) {
  frameRequested = false;
  if (sleptAt === null) {
    view.frame += 1;
  } else {
    view.frame += Math.max(1, framesBetween(sleptAt, now));
    sleptAt = null;
  }
  view.shown = smoothLevel(view.shown, view.target);
  if (animatesBars(view.state)) drawBars();
  if (needsFrames(view.state, view.shown, view.target)) {
    wakeFrameLoop();
  } else {
    if (levelSettled(view.shown, view.target)) view.shown = view.target;
    sleptAt = now;
  }
}

for (let i = 0; i < OVERLAY_BAR_COUNT; i++) {
  const bar = h("div", { class: "spectrum-bar", style: barLook(i) });
  bars.push(bar);
  spectrum.append(bar);
}

const subscriptions = [
  listen("overlay-update", (e) => applyOverlayState(e.payload?.state, e.payload?.level, e.payload?.label)),
  listen("overlay-hotkey", (e) => {
    view.hotkey = typeof e.payload === "string" ? e.payload : "";
    refreshTooltip();
  }),
  listen("overlay-hover", (e) => {
    view.hovered = e.payload === true;
    refreshHint();
  }),
];
outcome(getSettings).then((r) => {
  if (!r.ok) return;
  view.hotkey = formatBinding(r.value?.config?.hotkey?.binding);
  refreshTooltip();
});
subscriptions.push(listen("overlay-level", (e) => {
  view.target = levelOf(e.payload);
  if (view.state === "recording") drawBars();
  wakeFrameLoop();
}));
// Marks the page as following all four events (what a check of the window
// waits for before it sends any).
outcome(Promise.all(subscriptions)).then((r) => {
  if (r.ok) document.documentElement.dataset.listening = "";
});
applyOverlayState("active", 0);
