// The extension's worker: the one native host process (com.orvane.vartok)
// of this browser profile, shared by every frame that uses the control.
//
// However many frames or tabs there are, the worker keeps at most one host
// connection open; it is opened when an admitted frame or an admission
// needs it and closed HOST_IDLE_MS after the last admitted frame has gone.
// The host keeps each frame's errorNo apart (the worker numbers the frames)
// and judges every call by the frame's own origin and the top-level page's.
//
// A frame is served only once the host has admitted it: both its origin
// (sender.origin) and the top-level page's (the tab's address, which
// Chromium and Firefox both report to the worker for a content script's
// port) must be allowed by the machine's policy. Until then, and for ever
// on a refused page, the content script says nothing to the page, so the
// page cannot tell that the extension is installed.
//
// Each request gets an id of the worker's own before it goes to the host
// (the pages' ids may clash between frames and are not trusted); answers are
// routed back by it. The origins in every request are the ones the browser
// reports for the sending frame, never ones the page supplied.
"use strict";
var api = typeof browser !== "undefined" && browser.runtime ? browser : chrome;
var HOST = "com.orvane.vartok";
var HOST_GONE = -10020;
var NOT_ALLOWED = -10006;
var HOST_GONE_MESSAGE = "The Vartok host is not installed on this computer, or it stopped.";
// A page reloading, or the next step of an enrolment on a new page, finds
// the host still there; a key's PIN cache ends with the host this long after
// the last page that used it.
var HOST_IDLE_MS = 5000;
// How long the host's yes for a pair of origins holds for further frames
// of the same pair (a page of many frames asks once); a no is never kept. Every call is judged
// by the host afresh whatever this says.
var ADMISSION_MS = 10000;

var host = null;          // the one host connection, or null
var idleTimer = null;
var nextId = 1;
var nextFrame = 1;
var pending = new Map();     // worker id -> {port: the host asked, done: function (answer or null, reason)}
var admitted = new Set();    // frames admitted whose port is open
// "origin top" -> {allowed, until} or {waiting: [frame]}; the answers of the
// open host connection only, forgotten with it.
var admissions = new Map();

// The origin of the frame that opened `port`, as the browser states it.
function senderOrigin(sender) {
  if (typeof sender.origin === "string" && sender.origin) return sender.origin;
  try {
    return new URL(sender.url).origin;  // a browser without sender.origin
  } catch (e) {
    return null;
  }
}

// The top-level page's origin. The top frame's own origin when the sender
// is the top frame; otherwise that of the tab's address. No tab (a frame
// outside any tab) is a page that cannot be established.
function topOrigin(sender, own) {
  if (sender.frameId === 0) return own;
  if (!sender.tab || typeof sender.tab.url !== "string") return null;
  try {
    return new URL(sender.tab.url).origin;
  } catch (e) {
    return null;
  }
}

function post(port, message) {
  try { port.postMessage(message); } catch (e) { /* the frame is gone */ }
}

function fail(frame, pageId, number, message, detail) {
  var answer = { id: pageId, ok: false, errorNo: null, error: { number: number, message: message } };
  if (detail) answer.error.detail = detail;
  post(frame.port, answer);
}

function openHost() {
  var port;
  try {
    port = api.runtime.connectNative(HOST);
  } catch (e) {
    return null;
  }
  port.onMessage.addListener(function (answer) {
    var call = answer && typeof answer.id === "number" ? pending.get(answer.id) : undefined;
    if (!call || call.port !== port) return;
    pending.delete(answer.id);
    call.done(answer, null);
    idleLater();
  });
  port.onDisconnect.addListener(function () {
    // The host is missing, refused, crashed or ended: every request under
    // way gets its end, and the next request starts a new host.
    var reason = (api.runtime.lastError && api.runtime.lastError.message) || "the host closed the connection";
    if (host === port) {
      host = null;
      admissions.clear();
    }
    var ended = [];
    pending.forEach(function (call, id) {
      if (call.port !== port) return;
      pending.delete(id);
      ended.push(call.done);
    });
    ended.forEach(function (done) { done(null, reason); });
  });
  return port;
}

// Sends `fields` to the host under a new id; `done` gets the answer, or null
// and the reason when there will be none.
function toHost(fields, done) {
  if (idleTimer) {
    clearTimeout(idleTimer);
    idleTimer = null;
  }
  if (!host) host = openHost();
  if (!host) {
    done(null, "the browser could not start the host");
    return;
  }
  var id = nextId++;
  var message = { id: id };
  for (var k in fields) message[k] = fields[k];
  pending.set(id, { port: host, done: done });
  try {
    host.postMessage(message);
  } catch (e) {
    pending.delete(id);
    done(null, String(e && e.message));
  }
}

// Closes the host once nothing needs it for HOST_IDLE_MS.
function idleLater() {
  if (!host || admitted.size || pending.size || idleTimer) return;
  idleTimer = setTimeout(function () {
    idleTimer = null;
    if (!host || admitted.size || pending.size) return;
    var port = host;
    host = null;
    admissions.clear();
    port.disconnect();
  }, HOST_IDLE_MS);
}

function decide(frame, allowed) {
  if (frame.gone) return;
  post(frame.port, { kind: "admission", allowed: allowed });
  if (allowed) {
    frame.admitted = true;
    admitted.add(frame);
  } else {
    frame.gone = true;
    frame.port.disconnect();
  }
}

// Asks the host whether the frame's two origins are allowed, once for every
// frame of the same pair under way, and remembers its answer briefly. A host
// that cannot answer admits nothing (and nothing is remembered).
function admit(frame) {
  if (frame.origin === null || frame.top === null) {
    decide(frame, false);
    return;
  }
  var key = frame.origin + " " + frame.top;
  var known = admissions.get(key);
  if (known && known.waiting) {
    known.waiting.push(frame);
    return;
  }
  if (known && known.until > Date.now()) {
    decide(frame, known.allowed);
    idleLater();
    return;
  }
  var entry = { waiting: [frame] };
  admissions.set(key, entry);
  toHost({ kind: "admission", origin: frame.origin, topOrigin: frame.top }, function (answer) {
    var allowed = !!answer && answer.ok === true && answer.allowed === true;
    // Only an admission is remembered: a refusal is asked again at the next
    // frame, so a site the person or an administrator allows later is seen.
    if (allowed) admissions.set(key, { allowed: true, until: Date.now() + ADMISSION_MS });
    else admissions.delete(key);
    entry.waiting.forEach(function (f) { decide(f, allowed); });
  });
}

// The options page (options.html) lists and withdraws the person's answers
// through a host of its own. Only that page of this extension may: its
// requests carry no page origin, which the host takes as the extension's own.
function optionsPort(port) {
  var page = api.runtime.getURL("options.html");
  return port.name === "vartok-options" && port.sender && port.sender.id === api.runtime.id &&
    typeof port.sender.url === "string" && port.sender.url.split(/[?#]/)[0] === page;
}

function serveOptions(port) {
  var host = null;
  port.onMessage.addListener(function (m) {
    if (!m || typeof m.id !== "number" || (m.action !== "list" && m.action !== "revoke")) return;
    if (!host) {
      try {
        host = api.runtime.connectNative(HOST);
      } catch (e) {
        host = null;
      }
      if (!host) {
        port.postMessage({ id: m.id, ok: false, error: { number: HOST_GONE, message: HOST_GONE_MESSAGE } });
        return;
      }
      host.onMessage.addListener(function (answer) { try { port.postMessage(answer); } catch (e) { /* gone */ } });
      host.onDisconnect.addListener(function () { host = null; });
    }
    var request = { id: m.id, consent: m.action };
    if (m.action === "revoke") request.site = String(m.site);
    host.postMessage(request);
  });
  port.onDisconnect.addListener(function () { if (host) host.disconnect(); });
}

api.runtime.onConnect.addListener(function (port) {
  if (optionsPort(port)) {
    serveOptions(port);
    return;
  }
  if (port.name !== "vartok" || !port.sender || port.sender.id !== api.runtime.id) {
    port.disconnect();
    return;
  }
  var own = senderOrigin(port.sender);
  var frame = { port: port, key: nextFrame++, origin: own, top: topOrigin(port.sender, own),
                admitted: false, gone: false };
  port.onMessage.addListener(function (m) {
    if (!frame.admitted || frame.gone) return;  // the content script waits for its admission
    if (!m || (typeof m.id !== "number" && typeof m.id !== "string")) return;
    var pageId = m.id;
    toHost({ frame: frame.key, origin: frame.origin, topOrigin: frame.top, member: m.member, args: m.args },
      function (answer, reason) {
        if (frame.gone) return;
        if (!answer) {
          fail(frame, pageId, HOST_GONE, HOST_GONE_MESSAGE, reason);
          return;
        }
        // The host refused a call of an admitted frame (the policy changed,
        // the person denied the site): later frames are judged afresh.
        if (answer.errorNo === NOT_ALLOWED) admissions.delete(frame.origin + " " + frame.top);
        var out = { id: pageId, ok: answer.ok === true, errorNo: answer.errorNo };
        if (out.ok) out.value = answer.value;
        else out.error = answer.error;
        post(frame.port, out);
      });
  });
  port.onDisconnect.addListener(function () {
    // The frame navigated or closed: the host forgets its errorNo, and the
    // host itself goes when no frame is left.
    frame.gone = true;
    if (frame.admitted) {
      admitted.delete(frame);
      if (host) toHost({ kind: "frameEnded", frame: frame.key }, function () {});
    }
    idleLater();
  });
  admit(frame);
});
