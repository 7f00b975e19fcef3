// Shared set-up of the settings page tests: a settings reply as the native
// side gives it, the replies every tab needs, and a browser opened on the
// settings window. Not a test file itself.
import { startBrowser } from "../harness/browser.mjs";

export const HOSTILE = '<img src=x onerror="window.__pwned=1">';

export function config(overrides = {}) {
  const base = {
    schema_version: 3,
    device_id: "0193a7c0-0000-7000-8000-000000000000",
    ui_language: "ru",
    paused: false,
    autostart: true,
    cloud_model: "whisper-1",
    stt_prompt: "",
    hotkey: { binding: { modifiers: ["ctrl", "meta"], key: null, side: null },
               toggle_enabled: true },
    stt: { model: "tiny", language_hint: "ru", strict_offline: false, quality_mode: false },
    postprocess: { remove_fillers: true, auto_capitalize: true, restore_yo: true },
    manual_punctuation: false,
    rewrite_enabled: false,
    rewrite_min_words: 12,
    rewrite_model: "gpt-4o-mini",
    history_enabled: true,
    streaming_enabled: false,
    onboarding_completed: true,
    perf_rtf: {},
  };
  const merged = { ...base, ...overrides };
  for (const group of ["hotkey", "stt", "postprocess"]) {
    if (overrides[group]) merged[group] = { ...base[group], ...overrides[group] };
  }
  return merged;
}

export function settingsReply(cfg = config(), extra = {}) {
  return { config: cfg, db_degraded: false, perf_threads: 8,
           models_dir: "/home/user/.local/share/Orlisk/models", ...extra };
}

const FILES = { tiny: "ggml-tiny-q5_1.bin", base: "ggml-base-q5_1.bin",
                small: "ggml-small-q5_1.bin", medium: "ggml-medium-q5_0.bin" };

// Replies of model_status_for to the four queries the tab makes at once (in
// the order tiny, base, small, medium), repeated for each later refresh.
export function readiness(ready, rounds = 4) {
  const one = Object.keys(FILES).map((size) => ({ size, filename: FILES[size],
                                                  ready: Boolean(ready[size]) }));
  return { $sequence: Array.from({ length: rounds }, () => one).flat() };
}

// Replies for every command the settings page may call; a test overrides
// what it looks at.
export function replies(overrides = {}) {
  const cfg = overrides.$config ?? config();
  const base = {
    get_settings: settingsReply(cfg),
    save_settings: settingsReply(cfg),
    set_paused: null,
    model_status_for: readiness({ tiny: true }),
    start_model_download: null,
    get_cloud_status: { url: null, model: "whisper-1", token_set: false, quality_mode: false },
    set_cloud_credentials: { url: null, model: "whisper-1", token_set: false, quality_mode: false },
    clear_cloud_token: { url: null, model: "whisper-1", token_set: false, quality_mode: false },
    set_hotkey_capture: null,
    list_replacements: [],
    upsert_replacement: null,
    delete_replacement: null,
    import_replacements: null,
    list_profiles: [],
    upsert_profile: null,
    delete_profile: null,
    list_snippets: [],
    upsert_snippet: null,
    delete_snippet: null,
  };
  const out = { ...base, ...overrides };
  delete out.$config;
  return out;
}

export async function openBrowser() {
  const browser = await startBrowser();
  await browser.setSize(900, 1000);
  return browser;
}

// Opens the settings window on a tab ("recognition" needs no click).
export async function openSettings(browser, scenarioReplies, tabLabel) {
  const page = await browser.open("/index.html#/settings", { label: "settings",
                                                             replies: scenarioReplies });
  await page.waitFor(() => !!document.querySelector(".tabbar"));
  if (tabLabel) await page.click(".tab", { text: tabLabel });
  return page;
}

// The patches that save_settings was sent, in order.
export async function patches(page) {
  return (await page.calls("save_settings")).map((c) => c.args.patch);
}
