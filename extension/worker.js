// The extension's worker: one native host process (com.orvane.vartok) per
// frame that uses the control, so that errorNo and the key's PIN cache belong
// to that frame alone, and ended when the frame goes away.
//
// Each request gets an id of the worker's own before it goes to the host (the
// pages' ids may clash between frames and are not trusted); answers are
// routed back by it. The page's origin in every request is the one the
// browser reports for the sending frame, never one the page supplied: the
// host judges the page by it.
"use strict";
var api = typeof browser !== "undefined" && browser.runtime ? browser : chrome;
var HOST = "com.orvane.vartok";
var HOST_GONE = -10020;
var HOST_GONE_MESSAGE = "The Vartok host is not installed on this computer, or it stopped.";

var nextId = 1;
var pending = new Map();  // worker id -> { frame, pageId }

// The origin of the frame that opened `port`, as the browser states it.
function senderOrigin(sender) {
  if (sender && typeof sender.origin === "string" && sender.origin) return sender.origin;
  try {
    return new URL(sender.url).origin;  // Firefox before sender.origin existed
  } catch (e) {
    return "null";
  }
}

function fail(frame, pageId, number, message, detail) {
  var answer = { id: pageId, ok: false, errorNo: null, error: { number: number, message: message } };
  if (detail) answer.error.detail = detail;
  try { frame.port.postMessage(answer); } catch (e) { /* the frame is gone */ }
}

function openHost(frame) {
  var host;
  try {
    host = api.runtime.connectNative(HOST);
  } catch (e) {
    return null;
  }
  host.onMessage.addListener(function (answer) {
    var call = answer && typeof answer.id === "number" ? pending.get(answer.id) : undefined;
    if (!call || call.frame !== frame) return;
    pending.delete(answer.id);
    var out = { id: call.pageId, ok: answer.ok === true, errorNo: answer.errorNo };
    if (out.ok) out.value = answer.value;
    else out.error = answer.error;
    try { frame.port.postMessage(out); } catch (e) { /* the frame is gone */ }
  });
  host.onDisconnect.addListener(function () {
    // The host is missing, refused, crashed or ended: every call under way
    // gets an answer, and the frame's next call starts a new host.
    var reason = api.runtime.lastError && api.runtime.lastError.message;
    if (frame.host === host) frame.host = null;
    pending.forEach(function (call, id) {
      if (call.frame !== frame) return;
      pending.delete(id);
      fail(frame, call.pageId, HOST_GONE, HOST_GONE_MESSAGE, reason || "the host closed the connection");
    });
  });
  return host;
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
  var frame = { port: port, host: null, origin: senderOrigin(port.sender) };
  port.onMessage.addListener(function (m) {
    if (!m || (typeof m.id !== "number" && typeof m.id !== "string")) return;
    if (!frame.host) frame.host = openHost(frame);
    if (!frame.host) {
      fail(frame, m.id, HOST_GONE, HOST_GONE_MESSAGE, "the browser could not start the host");
      return;
    }
    var id = nextId++;
    pending.set(id, { frame: frame, pageId: m.id });
    try {
      frame.host.postMessage({ id: id, origin: frame.origin, member: m.member, args: m.args });
    } catch (e) {
      pending.delete(id);
      fail(frame, m.id, HOST_GONE, HOST_GONE_MESSAGE, String(e && e.message));
    }
  });
  port.onDisconnect.addListener(function () {
    // The frame navigated or closed: its host (and its PIN cache) ends.
    pending.forEach(function (call, id) { if (call.frame === frame) pending.delete(id); });
    if (frame.host) {
      var host = frame.host;
      frame.host = null;
      host.disconnect();
    }
  });
});
