import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import * as api from "../../../ui/assets/api.js";
import { loadCommands } from "../harness/commands.mjs";

let calls;
let reply;
let listeners;
beforeEach(() => {
  calls = [];
  reply = () => null;
  listeners = [];
  globalThis.orlisk = {
    label: "settings",
    invoke: async (cmd, args) => { calls.push([cmd, args]); return reply(cmd, args); },
    listen: async (event, handler, options) => {
      const l = { event, handler, options, unlistened: 0 };
      listeners.push(l);
      if (l.confirm) await l.confirm;
      return () => { l.unlistened++; };
    },
    close: async () => { calls.push(["close"]); },
  };
});

test("every wrapper sends its command with exactly its argument keys", async () => {
  const profile = { id: "p", app_match: "code.exe" };
  const cases = [
    [() => api.getSettings(), "get_settings", {}],
    [() => api.saveSettings({ stt_model: "tiny" }), "save_settings", { patch: { stt_model: "tiny" } }],
    [() => api.modelStatusFor("base"), "model_status_for", { size: "base" }],
    [() => api.setPaused(true), "set_paused", { paused: true }],
    [() => api.setHotkeyCapture(true), "set_hotkey_capture", { active: true }],
    [() => api.listReplacements(), "list_replacements", {}],
    [() => api.upsertReplacement(null, "жпт", "GPT"), "upsert_replacement", { id: null, heard: "жпт", replacement: "GPT" }],
    [() => api.deleteReplacement("r1"), "delete_replacement", { id: "r1" }],
    [() => api.importReplacements([{ heard: "a" }]), "import_replacements", { items: [{ heard: "a" }] }],
    [() => api.listProfiles(), "list_profiles", {}],
    [() => api.upsertProfile(profile), "upsert_profile", { profile }],
    [() => api.deleteProfile("p"), "delete_profile", { id: "p" }],
    [() => api.getCloudStatus(), "get_cloud_status", {}],
    [() => api.setCloudCredentials("https://x/v1", "m", null), "set_cloud_credentials", { url: "https://x/v1", model: "m", token: null }],
    [() => api.clearCloudToken(), "clear_cloud_token", {}],
    [() => api.openUrl("https://x"), "open_url", { url: "https://x" }],
    [() => api.completeOnboarding(), "complete_onboarding", {}],
    [() => api.getModelStatus(), "get_model_status", {}],
    [() => api.startModelDownload(), "start_model_download", {}],
    [() => api.startOnboardingTest(), "start_onboarding_test", {}],
    [() => api.listHistory(), "list_history", {}],
    [() => api.clearHistory(), "clear_history", {}],
    [() => api.listSnippets(), "list_snippets", {}],
    [() => api.upsertSnippet("sig", "Best"), "upsert_snippet", { name: "sig", body: "Best" }],
    [() => api.deleteSnippet("s1"), "delete_snippet", { id: "s1" }],
  ];
  for (const [call, cmd, args] of cases) {
    calls = [];
    await call();
    assert.deepEqual(calls, [[cmd, args]], cmd);
  }
  assert.equal(new Set(cases.map((c) => c[1])).size, 25);
  // Each command and its keys are the ones the program's command table reads.
  const table = new Map(loadCommands().map((c) => [c.name, c.args]));
  for (const [, cmd, args] of cases) {
    assert.ok(table.has(cmd), `${cmd} is not a command of the program`);
    assert.deepEqual(Object.keys(args).sort(), [...table.get(cmd)].sort(), cmd);
  }
  // The pages never call these; the module has no wrapper for them.
  for (const name of ["getAppState", "getOnboardingStatus", "exportBackup", "importBackup"]) {
    assert.equal(api[name], undefined, name);
  }
});

test("a failure rejects with the bare error text", async () => {
  const reasons = [
    ["Недопустимое сочетание", "Недопустимое сочетание"],
    [new Error("Command nope not found"), "Command nope not found"],
    [{ message: "from an object" }, "from an object"],
    [42, "42"],
  ];
  for (const [reason, text] of reasons) {
    reply = () => { throw reason; };
    await assert.rejects(api.getSettings(), (e) => e === text, String(text));
  }
});

test("outcome: the one way a view meets a failure, never a rejection", async () => {
  reply = () => ({ config: { paused: true } });
  assert.deepEqual(await api.outcome(api.getSettings), { ok: true, value: { config: { paused: true } } });
  assert.deepEqual(await api.outcome(Promise.resolve(7)), { ok: true, value: 7 });
  reply = () => { throw new Error("failed to write config: Permission denied"); };
  assert.deepEqual(await api.outcome(() => api.saveSettings({ paused: true })),
    { ok: false, error: "failed to write config: Permission denied" });
  assert.deepEqual(await api.outcome(() => { throw "sync"; }), { ok: false, error: "sync" });
  assert.deepEqual(await api.outcome(Promise.reject({ message: "obj" })), { ok: false, error: "obj" });
});

test("the result is passed on unchanged", async () => {
  reply = () => ({ config: { paused: false } });
  assert.deepEqual(await api.getSettings(), { config: { paused: false } });
});

test("without the bridge every call is refused", async () => {
  delete globalThis.orlisk;
  await assert.rejects(api.getSettings(), (e) => typeof e === "string");
  assert.equal(api.windowLabel(), null);
});

test("listen passes the target window; subscribe ends a late confirmation", async () => {
  await api.listen("navigate", () => {}, "history");
  assert.deepEqual(listeners[0].options, { target: "history" });
  await api.listen("paused-changed", () => {});
  assert.equal(listeners[1].options, undefined);

  // Stopped before the subscription was confirmed: unlistened when it is,
  // and no handler runs in between.
  let seen = 0;
  const stop = api.subscribe("overlay-level", () => { seen++; });
  stop();
  await new Promise((r) => setTimeout(r, 0));
  const l = listeners[2];
  assert.equal(l.unlistened, 1);
  l.handler({ payload: 1 });
  assert.equal(seen, 0);

  const stop2 = api.subscribe("overlay-level", () => { seen++; });
  await new Promise((r) => setTimeout(r, 0));
  listeners[3].handler({ payload: 1 });
  assert.equal(seen, 1);
  stop2();
  stop2();
  assert.equal(listeners[3].unlistened, 1);
});

test("the window's label and closing it", async () => {
  assert.equal(api.windowLabel(), "settings");
  await api.closeWindow();
  assert.deepEqual(calls, [["close"]]);
});
