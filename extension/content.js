// Relays between the page (the page library, pagelib/vartok.js) and the
// extension's worker. It runs in every frame of http and https pages, before
// the page's own scripts.
//
// The page speaks on the window's message channel "vartok:page" and hears
// answers on "vartok:extension". Only messages that the frame's own window
// posted to itself are taken (event.source === window), so another frame or
// window cannot drive the key through this frame. Answers are posted back to
// this window only, never to a parent or child frame.
//
// Nothing reaches the page before the worker has admitted this frame (the
// policy allows its origin and the top-level page's): until then messages
// wait here, and on a refused page they are dropped and nothing ever
// answers, just as on a browser without the extension. The worker is asked
// only when the page first speaks on the channel, so pages that do not use
// the control cost nothing.
//
// Nothing the page sends is passed on as it is: a fresh request is built from
// the three fields the worker needs. In particular the page cannot name its
// origin: the worker takes it from the browser.
(function () {
  "use strict";
  var api = typeof browser !== "undefined" && browser.runtime ? browser : chrome;
  var PAGE = "vartok:page", EXTENSION = "vartok:extension";
  var port = null;
  // "unknown": not asked yet (or the worker went away); "asking"; "admitted";
  // "refused", for the rest of this document's life.
  var admission = "unknown";
  // The page's messages while the worker is asked, taken in order once this
  // frame is admitted. Bounded: a page that posts more before its admission
  // loses the rest, as it would without the extension.
  var waiting = [], MAX_WAITING = 256;

  function toPage(message) {
    message.channel = EXTENSION;
    // "*" is safe here: the target is this window itself, whose origin is the
    // page's; a named origin would fail for pages whose origin is opaque.
    window.postMessage(message, "*");
  }

  function validId(id) {
    return (typeof id === "number" && isFinite(id)) || (typeof id === "string" && id.length <= 100);
  }

  function workerPort() {
    if (port) return port;
    port = api.runtime.connect({ name: "vartok" });
    port.onMessage.addListener(function (answer) {
      if (answer && answer.kind === "admission") {
        if (admission !== "asking") return;
        var queued = waiting;
        waiting = [];
        admission = answer.allowed === true ? "admitted" : "refused";
        if (admission === "admitted") queued.forEach(take);
        return;
      }
      if (admission !== "admitted" || !answer || !validId(answer.id)) return;
      delete inFlight[String(answer.id)];
      var out = { kind: "answer", id: answer.id, ok: answer.ok === true, errorNo: answer.errorNo };
      if (out.ok) out.value = answer.value;
      else {
        var e = answer.error || {};
        out.error = { number: e.number, message: e.message };
        if (typeof e.detail === "string") out.error.detail = e.detail;  // the browser's reason, from the worker
      }
      toPage(out);
    });
    // The worker went away (extension reloaded or updated) or refused this
    // frame. Admitted: the next message connects again and is admitted
    // afresh; calls under way were answered by the worker or are lost with
    // it, so they are failed here. Refused: nothing more is said.
    port.onDisconnect.addListener(function () {
      port = null;
      if (admission === "refused") return;
      var wasAdmitted = admission === "admitted";
      admission = "unknown";
      waiting = [];
      var ids = inFlight;
      inFlight = Object.create(null);
      if (!wasAdmitted) return;
      for (var id in ids) {
        toPage({ kind: "answer", id: ids[id], ok: false, errorNo: null,
                 error: { number: -10020, message: "The Vartok extension stopped. Reload the page." } });
      }
    });
    return port;
  }
  // key: String(id), value: the page's id. Without a prototype, so that
  // every id a page may choose ("__proto__" too) is a key of its own.
  var inFlight = Object.create(null);

  // Arguments are texts and numbers, which the host checks. Their shape is
  // only bounded here, before they are copied, far below where the browsers'
  // messaging fails (about 2,000 levels in Chromium) and so that values
  // sharing their parts cannot make the copy run for minutes.
  var MAX_DEPTH = 64;
  // The host takes requests of up to 1 MiB of UTF-8; arguments whose JSON has
  // more UTF-16 units than that are surely larger. Smaller ones it judges.
  // More than 2^19 objects are over that as JSON ("[]" each).
  var MAX_ARGS_TEXT = 1024 * 1024, MAX_OBJECTS = 524288;
  var TOO_DEEP = { number: -10003, message: "The parameter is error." };
  var TOO_LARGE = { number: -2147024809, message: "The request is larger than 1 MiB." };
  function shapeFault(args) {
    var todo = [[args, 1]], objects = 0;
    while (todo.length) {
      var item = todo.pop(), v = item[0], depth = item[1];
      if (!v || typeof v !== "object") continue;
      if (++objects > MAX_OBJECTS) return TOO_LARGE;
      if (depth > MAX_DEPTH) return TOO_DEEP;
      for (var k in v) if (Object.prototype.hasOwnProperty.call(v, k)) todo.push([v[k], depth + 1]);
    }
    return null;
  }

  window.addEventListener("message", function (event) {
    if (event.source !== window) return;
    var m = event.data;
    if (!m || typeof m !== "object" || m.channel !== PAGE) return;
    if (admission === "admitted") {
      take(m);
      return;
    }
    if (admission === "refused") return;
    if (waiting.length < MAX_WAITING) waiting.push(m);
    if (admission === "asking") return;
    admission = "asking";
    try {
      workerPort();
    } catch (e) {
      admission = "unknown";  // no worker to ask: nothing is said
      waiting = [];
      port = null;
    }
  });

  // One message of the page's, in an admitted frame.
  function take(m) {
    if (m.kind === "hello" && validId(m.id)) {
      toPage({ kind: "ready", id: m.id });
      return;
    }
    if (m.kind !== "call" || !validId(m.id)) return;
    if (typeof m.member !== "string" || m.member.length > 64 || !Array.isArray(m.args)) {
      toPage({ kind: "answer", id: m.id, ok: false, errorNo: null,
               error: { number: -10003, message: "The parameter is error." } });
      return;
    }
    // The host's own answer to arguments over its bound is given before the
    // browsers carry tens of MiB (which Chromium fails as a dead extension
    // and Firefox leaves unanswered); over-deep ones get the page's fault,
    // not an error that blames the extension or the host.
    var fault = shapeFault(m.args), args = null;
    if (!fault) {
      try {
        // Only JSON values cross to the host; this also copies the array.
        var text = JSON.stringify(m.args);
        if (text.length > MAX_ARGS_TEXT) fault = TOO_LARGE;
        else args = JSON.parse(text);
      } catch (e) {
        fault = TOO_DEEP;  // beyond what this browser's JSON takes
      }
    }
    if (fault) {
      toPage({ kind: "answer", id: m.id, ok: false, errorNo: null,
               error: { number: fault.number, message: fault.message } });
      return;
    }
    try {
      inFlight[String(m.id)] = m.id;
      workerPort().postMessage({ id: m.id, member: m.member, args: args });
    } catch (e) {
      delete inFlight[String(m.id)];
      toPage({ kind: "answer", id: m.id, ok: false, errorNo: null,
               error: { number: -10020, message: "The Vartok extension stopped. Reload the page." } });
    }
  }
})();
