// The pages' only way to the native side: one wrapper per command, the event
// subscription and the page's own window, over the bridge the program
// injects into every page (window.orlisk). Also offers the hotkey label, the
// ready bindings and the model-speed estimate that the views share.
//
//   const { config } = await api.getSettings();
//   const r = await api.outcome(() => api.saveSettings({ stt_model: "tiny" }));
//   if (!r.ok) show(r.error);
//   const stop = api.subscribe("paused-changed", () => load());   // stop() when the view goes away
//
// Every wrapper returns a promise of the command's JSON result; a failure
// rejects with the command's error text as a plain string, exactly as the
// native side wrote it (an Error thrown by the engine is unwrapped to its
// message, so "Error: " never reaches the user). Arguments are sent under
// exactly the keys the native side reads; a command without arguments sends
// an empty object. The views meet failures one way only: through outcome().

export { isMac, MODIFIER_ORDER, formatBinding, HOTKEY_PRESETS, DEFAULT_BINDING } from "./lib/hotkey.js";
export { SLOW_RTF, MODEL_WEIGHTS, REFERENCE_ORDER, estimateModelSpeed } from "./lib/speed.js";

const NO_BRIDGE = "Orlisk bridge is not available";

function bridge() {
  return globalThis.orlisk ?? null;
}

// The bare text of a rejection.
export function errorText(reason) {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === "object" && typeof reason.message === "string") {
    return reason.message;
  }
  return String(reason);
}

// Runs call (a function returning a promise, or a promise) and resolves to
// { ok: true, value } or { ok: false, error: its bare text }; never rejects.
// A view that shows a failure reads `error`; one that drops it checks `ok`.
export async function outcome(call) {
  try {
    return { ok: true, value: await (typeof call === "function" ? call() : call) };
  } catch (reason) {
    return { ok: false, error: errorText(reason) };
  }
}

// Calls a command by name with an object of named arguments.
export async function invoke(command, args = {}) {
  const b = bridge();
  if (!b) throw NO_BRIDGE;
  try {
    return await b.invoke(command, args);
  } catch (reason) {
    throw errorText(reason);
  }
}

// Follows an event: handler({ event, payload }) for every delivery; with a
// target window label only events sent to every window or to that label.
// Resolves to the function that ends the subscription.
export async function listen(event, handler, target) {
  const b = bridge();
  if (!b) throw NO_BRIDGE;
  try {
    return await b.listen(event, handler, target === undefined ? undefined : { target });
  } catch (reason) {
    throw errorText(reason);
  }
}

// listen() for a view: returns at once a function that ends the subscription,
// also when the subscription is confirmed only after it was called. No
// handler runs after it was called.
export function subscribe(event, handler, target) {
  let stopped = false;
  let unlisten = null;
  // A subscription that could not be made leaves nothing to end.
  outcome(listen(event, (e) => { if (!stopped) handler(e); }, target)).then((r) => {
    if (!r.ok) return;
    if (stopped) r.value();
    else unlisten = r.value;
  });
  return () => {
    if (stopped) return;
    stopped = true;
    if (unlisten) unlisten();
  };
}

// The label of this page's window ("settings", "overlay", ...); null
// outside the program.
export function windowLabel() {
  return bridge()?.label ?? null;
}

// Closes this page's window.
export async function closeWindow() {
  const b = bridge();
  if (!b) throw NO_BRIDGE;
  try {
    return await b.close();
  } catch (reason) {
    throw errorText(reason);
  }
}

// ---- settings ----
export const getSettings = () => invoke("get_settings");
// patch: only the flat settings keys being changed.
export const saveSettings = (patch) => invoke("save_settings", { patch });
export const modelStatusFor = (size) => invoke("model_status_for", { size });
export const setPaused = (paused) => invoke("set_paused", { paused });
// active: the settings page captures a new hotkey; the global one is held
// back until it is called again with false.
export const setHotkeyCapture = (active) => invoke("set_hotkey_capture", { active });

// ---- replacement dictionary ----
export const listReplacements = () => invoke("list_replacements");
// id: the edited entry's id, or null for a new one.
export const upsertReplacement = (id, heard, replacement) =>
  invoke("upsert_replacement", { id, heard, replacement });
export const deleteReplacement = (id) => invoke("delete_replacement", { id });
// items: the array read from the chosen file, unchanged.
export const importReplacements = (items) => invoke("import_replacements", { items });

// ---- profiles ----
export const listProfiles = () => invoke("list_profiles");
export const upsertProfile = (profile) => invoke("upsert_profile", { profile });
export const deleteProfile = (id) => invoke("delete_profile", { id });

// ---- cloud ----
export const getCloudStatus = () => invoke("get_cloud_status");
// token: text, or null to keep the stored key.
export const setCloudCredentials = (url, model, token) =>
  invoke("set_cloud_credentials", { url, model, token });
export const clearCloudToken = () => invoke("clear_cloud_token");
export const openUrl = (url) => invoke("open_url", { url });

// ---- onboarding and models ----
export const completeOnboarding = () => invoke("complete_onboarding");
export const getModelStatus = () => invoke("get_model_status");
export const startModelDownload = () => invoke("start_model_download");
export const startOnboardingTest = () => invoke("start_onboarding_test");

// ---- history and snippets ----
export const listHistory = () => invoke("list_history");
export const clearHistory = () => invoke("clear_history");
export const listSnippets = () => invoke("list_snippets");
export const upsertSnippet = (name, body) => invoke("upsert_snippet", { name, body });
export const deleteSnippet = (id) => invoke("delete_snippet", { id });

