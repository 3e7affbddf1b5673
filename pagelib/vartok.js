/* Vartok page library: the control's 25 members for an enrolment page, in
 * every browser.
 *
 *   Vartok.connect().then(function (vt) { return vt.getAllMediaID(); })
 *   // or: var vt = await Vartok.connect(); var ids = await vt.getAllMediaID();
 *
 * Every member is a method returning a promise: it resolves to the value the
 * control returns (undefined for initCard and initCardWithMediaID), and
 * rejects with an Error whose `number` and `message` (also `description`) are
 * the control's, and whose `errorNo` is the control's errorNo after the call.
 * `errorNo()` and `Version()` are methods too; `vt.lastErrorNo` holds the
 * errorNo that came with the latest answer, `vt.backend` says what serves the
 * page ("extension" or "activex"). Vartok.Promise is the browser's Promise,
 * or the library's own where the browser has none (Internet Explorer).
 *
 * Where the browser has ActiveX (Internet Explorer, Edge in IE mode) the
 * object is backed by the installed control; elsewhere by the Vartok
 * extension and its host. Written in ES3 with no reserved words as property
 * names, so that it also loads in old script engines.
 */
(function (root) {
  "use strict";

  // --- members: scripts/members.sh writes this part from src/core/members.table; the build checks it
  // The members in the control's order, each with its argument count.
  var MEMBERS = [
    ["GetIDValue", 2], ["GetPubKeySignValue", 4], ["errorNo", 0], ["Version", 0],
    ["checkDriverEdition", 1], ["checkDriver", 1], ["checkCSP", 1], ["checkDevice", 1],
    ["getMediaID", 1], ["getAllMediaID", 0], ["getMediaIDCounts", 1], ["getAllMediaIDCounts", 0],
    ["CSPName", 1], ["initCardWithMediaID", 3], ["initCard", 2], ["getDeviceID", 2],
    ["getCSPName", 2], ["EmptySSL", 1], ["CreatePKCS10", 3], ["WritePKCS7", 3],
    ["getAllCertDN", 2], ["deleteTempKeyOrCert", 3], ["getDevicePID", 0], ["clearAllPinCache", 0],
    ["clearPinCache", 2]
  ];
  // Members the control offers as properties rather than methods.
  var PROPERTIES = { errorNo: true, Version: true };
  // Members without a result value.
  var NO_VALUE = { initCardWithMediaID: true, initCard: true };
  // --- end of members

  // Codes of the bridge itself, beside the control's own.
  var NOT_INSTALLED = -10021;
  var NOT_INSTALLED_MESSAGE = "Neither the Vartok extension nor the Vartok control is installed in this browser.";

  // --- promises -----------------------------------------------------------
  // The browser's own where it has one; otherwise (Internet Explorer) a small
  // one that keeps the same order of callbacks.
  var P = typeof root.Promise === "function" ? root.Promise : (function () {
    var queue = [], draining = false;
    function later(fn) {
      queue.push(fn);
      if (draining) return;
      if (typeof root.setTimeout === "function") root.setTimeout(drain, 0);
      else drain();  // a script host without timers: run the callbacks now
    }
    function drain() {
      draining = true;
      while (queue.length) queue.shift()();
      draining = false;
    }
    function SimplePromise(executor) {
      var self = this, state = 0, value, handlers = [], resolved = false;
      function finish(s, v) {
        if (state) return;
        state = s; value = v;
        for (var i = 0; i < handlers.length; i++) run(handlers[i]);
        handlers = null;
      }
      // Takes over the state of a thenable, or fulfils with a plain value.
      function adopt(v) {
        if (v === self) { finish(2, new TypeError("a promise cannot resolve to itself")); return; }
        if (v && (typeof v === "object" || typeof v === "function")) {
          var then, called = false;
          try { then = v.then; } catch (e) { finish(2, e); return; }
          if (typeof then === "function") {
            try {
              then.call(v, function (x) { if (!called) { called = true; adopt(x); } },
                           function (x) { if (!called) { called = true; finish(2, x); } });
            } catch (e) { if (!called) { called = true; finish(2, e); } }
            return;
          }
        }
        finish(1, v);
      }
      function run(h) {
        later(function () {
          var fn = state === 1 ? h.ok : h.bad;
          if (typeof fn !== "function") { (state === 1 ? h.resolve : h.reject)(value); return; }
          var r;
          try { r = fn(value); } catch (e) { h.reject(e); return; }
          h.resolve(r);
        });
      }
      self.then = function (ok, bad) {
        return new SimplePromise(function (resolve, reject) {
          var h = { ok: ok, bad: bad, resolve: resolve, reject: reject };
          if (state) run(h); else handlers.push(h);
        });
      };
      self["catch"] = function (bad) { return self.then(null, bad); };
      try {
        executor(function (v) { if (!resolved) { resolved = true; adopt(v); } },
                 function (e) { if (!resolved) { resolved = true; finish(2, e); } });
      } catch (e) { if (!resolved) { resolved = true; finish(2, e); } }
    }
    return SimplePromise;
  })();

  function vartokError(number, message, errorNo) {
    var e = new Error(message);
    e.name = "VartokError";
    e.number = number;
    e.message = message;
    e.description = message;
    e.errorNo = errorNo;
    return e;
  }

  // --- the ActiveX control ------------------------------------------------
  // Internet Explorer 11 hides ActiveXObject from typeof but not from "in".
  function hasActiveX(win) {
    return typeof ActiveXObject !== "undefined" || (win !== null && "ActiveXObject" in win);
  }

  function viaControl(control) {
    var vt = { backend: "activex", lastErrorNo: 0 };
    function member(name, count) {
      return function () {
        var a = arguments;
        return new P(function (resolve, reject) {
          var value;
          try {
            if (PROPERTIES[name]) value = control[name];
            else if (count === 0) value = control[name]();
            else if (count === 1) value = control[name](a[0]);
            else if (count === 2) value = control[name](a[0], a[1]);
            else if (count === 3) value = control[name](a[0], a[1], a[2]);
            else value = control[name](a[0], a[1], a[2], a[3]);
          } catch (e) {
            var errorNo = null;
            try { errorNo = control.errorNo; } catch (ignored) { /* keep null */ }
            vt.lastErrorNo = errorNo;
            reject(vartokError(e.number, e.description || e.message || "", errorNo));
            return;
          }
          vt.lastErrorNo = name === "errorNo" ? value : control.errorNo;
          resolve(NO_VALUE[name] ? undefined : value);
        });
      };
    }
    for (var i = 0; i < MEMBERS.length; i++) vt[MEMBERS[i][0]] = member(MEMBERS[i][0], MEMBERS[i][1]);
    return vt;
  }

  // --- the extension ------------------------------------------------------
  // Talks to the extension's content script in this window: requests on the
  // channel "vartok:page", answers on "vartok:extension".
  var PAGE = "vartok:page", EXTENSION = "vartok:extension";
  var prefix = "vt" + Math.floor(Math.random() * 1e9) + "-", counter = 0;
  function nextId() { counter += 1; return prefix + counter; }

  // The members take texts and numbers; arguments the browser may not carry
  // to the extension are refused here with the answers the extension gives.
  // Counting every object visited bounds the walk for values that share
  // parts: more than 2^19 objects are over 1 MiB as JSON ("[]" each).
  var MAX_DEPTH = 64, MAX_OBJECTS = 524288;
  function argumentsFault(args) {
    var todo = [[args, 1]], objects = 0;
    while (todo.length) {
      var item = todo.pop(), v = item[0], depth = item[1];
      if (!v || typeof v !== "object") continue;
      if (++objects > MAX_OBJECTS) return vartokError(-2147024809, "The request is larger than 1 MiB.", null);
      if (depth > MAX_DEPTH) return vartokError(-10003, "The parameter is error.", null);
      for (var k in v) if (Object.prototype.hasOwnProperty.call(v, k)) todo.push([v[k], depth + 1]);
    }
    return null;
  }

  function viaExtension(win) {
    var vt = { backend: "extension", lastErrorNo: 0 };
    var waiting = {};
    win.addEventListener("message", function (event) {
      var m = event.data;
      if (event.source !== win || !m || m.channel !== EXTENSION || m.kind !== "answer") return;
      var w = waiting[m.id];
      if (!w) return;
      delete waiting[m.id];
      if (typeof m.errorNo === "number") vt.lastErrorNo = m.errorNo;
      if (m.ok) w.resolve(NO_VALUE[w.name] ? undefined : m.value);
      else {
        var e = m.error || {};
        var err = vartokError(typeof e.number === "number" ? e.number : -10020,
                              typeof e.message === "string" ? e.message : "", m.errorNo);
        if (typeof e.detail === "string") err.detail = e.detail;
        w.reject(err);
      }
    });
    function member(name, count) {
      return function () {
        var args = [];
        for (var i = 0; i < arguments.length; i++) args.push(arguments[i]);
        return new P(function (resolve, reject) {
          // Deep nesting can leave a call unanswered in the browser.
          var fault = argumentsFault(args);
          if (fault) {
            reject(fault);
            return;
          }
          var id = nextId();
          waiting[id] = { name: name, resolve: resolve, reject: reject };
          win.postMessage({ channel: PAGE, kind: "call", id: id, member: name, args: args }, "*");
        });
      };
    }
    for (var i = 0; i < MEMBERS.length; i++) vt[MEMBERS[i][0]] = member(MEMBERS[i][0], MEMBERS[i][1]);
    return vt;
  }

  // Resolves when the extension's content script answers in this window,
  // rejects after `timeout` ms.
  function findExtension(win, timeout) {
    return new P(function (resolve, reject) {
      var id = nextId(), done = false;
      function onMessage(event) {
        var m = event.data;
        if (done || event.source !== win || !m || m.channel !== EXTENSION || m.kind !== "ready" || m.id !== id) return;
        done = true;
        win.removeEventListener("message", onMessage);
        resolve();
      }
      win.addEventListener("message", onMessage);
      win.setTimeout(function () {
        if (done) return;
        done = true;
        win.removeEventListener("message", onMessage);
        reject();
      }, timeout);
      win.postMessage({ channel: PAGE, kind: "hello", id: id }, "*");
    });
  }

  function rejected(error) { return new P(function (ok, bad) { bad(error); }); }

  // options.timeout: how long to wait for the extension, in ms (1500).
  // Where the browser has ActiveX and the control is registered, the control
  // is used; otherwise the extension.
  function connect(options) {
    var timeout = options && options.timeout > 0 ? options.timeout : 1500;
    var win = typeof root.window !== "undefined" ? root.window : null;
    if (hasActiveX(win)) {
      var control = null;
      try { control = new ActiveXObject("Vartok.Vartok"); } catch (e) { control = null; }
      if (control) return new P(function (ok) { ok(viaControl(control)); });
    }
    if (!win || !win.postMessage) return rejected(vartokError(NOT_INSTALLED, NOT_INSTALLED_MESSAGE, null));
    return findExtension(win, timeout).then(function () { return viaExtension(win); },
                                           function () { throw vartokError(NOT_INSTALLED, NOT_INSTALLED_MESSAGE, null); });
  }

  root.Vartok = { connect: connect, Promise: P, members: (function () {
    var names = [];
    for (var i = 0; i < MEMBERS.length; i++) names.push(MEMBERS[i][0]);
    return names;
  })() };
})(typeof window !== "undefined" ? window : this);
