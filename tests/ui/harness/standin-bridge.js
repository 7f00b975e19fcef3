// The stand-in for the bridge that the program injects into its pages
// (window.orlisk), for page tests in a browser. It answers commands from the
// test's scenario, records every call, and delivers the events the test
// emits, with the program's rules: a command without arguments is sent as an
// empty object, an unknown command is answered "Command <name> not found",
// an event sent to another window's label never reaches this page, and a
// listener with a target gets only events for every window or that label.
//
// Scenario (window.__standinScenario, written by the test server before this
// script runs):
//   label        the window label the page sees (orlisk.label)
//   replies      { command: reply }, where a reply is
//                  any JSON value             resolves with it
//                  { $error: "text" }         rejects like WebKit does: with an
//                                             Error whose message is the text
//                  { $errorString: "text" }   rejects with the bare string
//                  { $hold: true }            stays pending until the test
//                                             releases it (__standin.release)
//                  { $sequence: [r1, r2] }    one reply per call, the last
//                                             one repeated
//   confirm      when set, window.confirm is replaced: true / false, or a
//                list of answers used in turn; the questions are recorded
//
// Test side (through script execution): __standin.calls, .emit(), .release(),
// .setReply(), .listenerCount(), .prompts, .closed.
(function () {
  "use strict";
  const scenario = window.__standinScenario || {};
  const label = scenario.label === undefined ? "settings" : scenario.label;
  const replies = Object.assign({}, scenario.replies || {});
  const COMMANDS = new Set([
    "get_app_state", "get_settings", "save_settings", "model_status_for", "list_replacements",
    "upsert_replacement", "delete_replacement", "import_replacements", "list_profiles",
    "upsert_profile", "delete_profile", "get_cloud_status", "set_cloud_credentials",
    "clear_cloud_token", "open_url", "set_paused", "get_onboarding_status", "complete_onboarding",
    "get_model_status", "start_model_download", "start_onboarding_test", "list_history",
    "clear_history", "list_snippets", "upsert_snippet", "delete_snippet", "export_backup",
    "import_backup",
  ]);
  const calls = [];
  const counts = new Map();
  const held = [];
  const listeners = new Map();
  let nextId = 1;
  // historyLength: the length at document start, before any page script ran.
  const state = { calls: calls, prompts: [], closed: false, historyLength: history.length };

  function clone(v) {
    return v === undefined ? undefined : JSON.parse(JSON.stringify(v));
  }

  function settle(reply, resolve, reject) {
    if (reply && typeof reply === "object" && !Array.isArray(reply)) {
      if ("$error" in reply) return reject(new Error(String(reply.$error)));
      if ("$errorString" in reply) return reject(String(reply.$errorString));
    }
    resolve(clone(reply));
  }

  function answer(cmd) {
    if (!Object.prototype.hasOwnProperty.call(replies, cmd)) {
      return Promise.reject(new Error("stand-in: no reply set for " + cmd));
    }
    let reply = replies[cmd];
    const n = counts.get(cmd) || 0;
    counts.set(cmd, n + 1);
    if (reply && typeof reply === "object" && Array.isArray(reply.$sequence)) {
      const seq = reply.$sequence;
      reply = seq[Math.min(n, seq.length - 1)];
    }
    return new Promise(function (resolve, reject) {
      if (reply && typeof reply === "object" && reply.$hold) {
        held.push({ cmd: cmd, resolve: resolve, reject: reject });
      } else {
        // Like the real channel: the answer never arrives synchronously.
        setTimeout(function () { settle(reply, resolve, reject); }, 0);
      }
    });
  }

  async function invoke(cmd, args) {
    cmd = String(cmd);
    const sent = args === undefined ? {} : args;
    calls.push({ cmd: cmd, args: clone(sent) });
    if (cmd === "core:event|listen" || cmd === "core:event|unlisten") return null;
    if (cmd === "core:window|close") {
      state.closed = true;
      return null;
    }
    if (!COMMANDS.has(cmd)) throw new Error("Command " + cmd + " not found");
    return answer(cmd);
  }

  async function listen(event, handler, options) {
    event = String(event);
    await invoke("core:event|listen", { event: event });
    const id = nextId++;
    const target = options && options.target != null ? String(options.target) : null;
    listeners.set(id, { event: event, handler: handler, target: target });
    return function unlisten() {
      if (listeners.delete(id)) invoke("core:event|unlisten", { event: event }).catch(function () {});
    };
  }

  function close() {
    return invoke("core:window|close", {});
  }

  // Delivers an event as the native side would send it: to every window
  // (target "*") or to one label.
  state.emit = function (event, payload, target) {
    target = target === undefined ? "*" : String(target);
    if (target !== "*" && target !== label) return 0;
    let delivered = 0;
    for (const [id, l] of Array.from(listeners)) {
      if (l.event !== event) continue;
      if (l.target !== null && target !== "*" && target !== l.target) continue;
      delivered++;
      try {
        l.handler({ event: event, id: id, payload: clone(payload) });
      } catch (err) {
        console.error(err);
      }
    }
    return delivered;
  };

  // Settles the oldest held call of cmd with reply (same forms as replies).
  state.release = function (cmd, reply) {
    const i = held.findIndex(function (h) { return h.cmd === cmd; });
    if (i < 0) return false;
    const h = held.splice(i, 1)[0];
    settle(reply, h.resolve, h.reject);
    return true;
  };

  state.heldCount = function (cmd) {
    return held.filter(function (h) { return cmd === undefined || h.cmd === cmd; }).length;
  };

  state.setReply = function (cmd, reply) {
    replies[cmd] = reply;
    counts.delete(cmd);
  };

  state.listenerCount = function (event) {
    let n = 0;
    for (const l of listeners.values()) if (event === undefined || l.event === event) n++;
    return n;
  };

  if (scenario.confirm !== undefined) {
    const answers = scenario.confirm;
    window.confirm = function (question) {
      const n = state.prompts.length;
      state.prompts.push(String(question));
      if (Array.isArray(answers)) return !!answers[Math.min(n, answers.length - 1)];
      return !!answers;
    };
  }

  Object.defineProperty(window, "__standin", { value: state });
  Object.defineProperty(window, "orlisk", {
    value: Object.freeze({ invoke: invoke, listen: listen, label: label, close: close }),
  });
})();
