// The page side of the bridge: window.orlisk, which the program injects at
// document start into every page of its windows (app/shell/bridge.h says
// what goes over the wire). Before injecting it the program puts the
// window's label, as a JSON string literal, in place of the placeholder that
// the constant label below is set to; the page tests' server does the same.
(function () {
  "use strict";
  if (window.orlisk) return;
  const label = __LABEL__;
  const channel = window.webkit.messageHandlers.orlisk;
  const listeners = new Map();
  let nextId = 1;

  // The largest message the program reads at all (kMaxIpcMessageBytes in
  // app/shell/bridge.h). A larger one is refused here with the program's
  // own text, before it is posted: once posted, it is copied whole into the
  // program before the program can look at its length.
  const MAX_MESSAGE_BYTES = 32 * 1024 * 1024;
  const TOO_LARGE = "invalid IPC message: larger than " + MAX_MESSAGE_BYTES + " bytes";

  // The UTF-8 size of the text lies between its length (UTF-16 code units)
  // and three times that; only in between is it counted.
  function tooLarge(text) {
    if (text.length > MAX_MESSAGE_BYTES) return true;
    if (text.length * 3 <= MAX_MESSAGE_BYTES) return false;
    return new Blob([text]).size > MAX_MESSAGE_BYTES;
  }

  async function invoke(cmd, args) {
    const msg = { cmd: String(cmd) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const view = args instanceof ArrayBuffer ? new Uint8Array(args)
        : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      msg.bytes = Array.from(view);
    } else {
      msg.args = args === undefined ? {} : args;
    }
    const text = JSON.stringify(msg);
    if (tooLarge(text)) throw TOO_LARGE;
    const reply = JSON.parse(await channel.postMessage(text));
    if (reply.ok) return reply.value;
    throw reply.error;
  }

  // options.target: a window label; the handler then gets the events sent to
  // every window and those sent to that label.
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

  function close() { return invoke("core:window|close", {}); }

  function deliver(batch) {
    for (const e of JSON.parse(batch)) {
      for (const [id, l] of Array.from(listeners)) {
        if (l.event !== e.event) continue;
        if (l.target !== null && e.target !== "*" && e.target !== l.target) continue;
        try {
          l.handler({ event: e.event, id: id, payload: e.payload });
        } catch (err) {
          console.error(err);
        }
      }
    }
  }

  Object.defineProperty(window, "__orlisk_deliver", { value: deliver });
  Object.defineProperty(window, "orlisk", {
    value: Object.freeze({ invoke: invoke, listen: listen, label: label, close: close }),
  });
})();
