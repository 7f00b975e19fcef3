// The stand-in for the native side of the bridge, for page tests in a
// browser. The page gets the program's own bridge script (window.orlisk,
// ui/bridge.js with the label filled in by the test server); this file plays what is
// behind it: the script message handler that answers calls, and the event
// deliveries. It answers commands from the test's scenario and records every
// call, with the program's rules: an unknown command is answered
// "Command <name> not found", and an event sent to another window's label
// never reaches this page.
//
// Scenario (window.__standinScenario, written by the test server before this
// script runs, like window.__standinCommands, the program's command names):
//   label        the window label the page sees (orlisk.label)
//   replies      { command: reply }, where a reply is
//                  any JSON value             resolves with it
//                  { $error: "text" }         fails with the text, as the
//                                             native side answers a failure
//                  { $webkitError: "text" }   the channel itself rejects, as
//                                             WebKit does: with an Error whose
//                                             message is the text
//                  { $hold: true }            stays pending until the test
//                                             releases it (__standin.release)
//                  { $sequence: [r1, r2] }    one reply per call, the last
//                                             one repeated
//   confirm      when set, window.confirm is replaced: true / false, or a
//                list of answers used in turn; the questions are recorded
//
// Test side (through script execution): __standin.calls, .emit(), .release(),
// .setReply(), .listenerCount(), .prompts, .historyLength.
(function () {
  "use strict";
  const scenario = window.__standinScenario || {};
  const label = scenario.label === undefined ? "settings" : String(scenario.label);
  const replies = Object.assign({}, scenario.replies || {});
  // The program's own commands (window.__standinCommands, written by the
  // test server from the list the build takes from the command table).
  const COMMANDS = new Set(window.__standinCommands || []);
  const calls = [];
  const counts = new Map();
  const held = [];
  // historyLength: the length at document start, before any page script ran.
  const state = { calls: calls, prompts: [], closed: false, historyLength: history.length, label: label };

  const ok = (value) => JSON.stringify({ ok: true, value: value === undefined ? null : value });
  const failed = (text) => JSON.stringify({ ok: false, error: String(text) });

  function settle(reply, resolve, reject) {
    if (reply && typeof reply === "object" && !Array.isArray(reply)) {
      if ("$error" in reply) return resolve(failed(reply.$error));
      if ("$webkitError" in reply) return reject(new Error(String(reply.$webkitError)));
    }
    resolve(ok(reply));
  }

  function answer(cmd) {
    if (!Object.prototype.hasOwnProperty.call(replies, cmd)) {
      return Promise.resolve(failed("stand-in: no reply set for " + cmd));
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

  // The script message handler "orlisk": one JSON text in, one JSON text out.
  function postMessage(text) {
    const msg = JSON.parse(text);
    const cmd = String(msg.cmd);
    calls.push({ cmd: cmd, args: msg.bytes !== undefined ? { bytes: msg.bytes } : msg.args });
    if (cmd === "core:event|listen" || cmd === "core:event|unlisten") return Promise.resolve(ok(null));
    if (cmd === "core:window|close") {
      state.closed = true;
      return Promise.resolve(ok(null));
    }
    if (!COMMANDS.has(cmd)) return Promise.resolve(failed("Command " + cmd + " not found"));
    return answer(cmd);
  }

  // How many subscriptions to event (every event when none is given) are open.
  state.listenerCount = function (event) {
    let n = 0;
    for (const c of calls) {
      if (event !== undefined && (!c.args || c.args.event !== event)) continue;
      if (c.cmd === "core:event|listen") n++;
      if (c.cmd === "core:event|unlisten") n--;
    }
    return n;
  };

  // Sends an event as the native side does: to every window (target "*") or
  // to one label; a page of another label never sees it. Resolves to whether
  // it reached this page.
  state.emit = function (event, payload, target) {
    target = target === undefined ? "*" : String(target);
    if (target !== "*" && target !== label) return false;
    window.__orlisk_deliver(JSON.stringify([{ event: event, target: target, payload: payload }]));
    return true;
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
  Object.defineProperty(window, "webkit", {
    value: { messageHandlers: { orlisk: { postMessage: postMessage } } },
  });
})();
