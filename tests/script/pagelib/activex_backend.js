// The page library where ActiveX exists: Vartok.connect() is backed by the
// registered control, its promises resolve with the control's values and
// reject with its number and message, as a page in Internet Explorer sees
// them. cscript has no Promise and no timers, so this also runs the
// library's own promises.
function test() {
  setKeyType("KeyAA01", { TEVHardCtrlPath: modulePath("idkey") });
  eval(readText(vt.sourceDir + "\\pagelib\\vartok.js"));
  check(typeof Vartok == "object" && typeof Vartok.connect == "function", "the library defines Vartok.connect");

  var seen = [];  // [member, "ok"|"error", value or error, lastErrorNo]
  var o = null;
  Vartok.connect().then(function (v) { o = v; }, function (e) { fail("connect rejected: " + e.number + " " + e.message); });
  if (!o) { fail("connect did not resolve"); return; }
  checkEqual(o.backend, "activex", "backend");

  // member, arguments, then either ["ok", value, errorNo] or ["error", number, message, errorNo]
  var cases = [
    ["GetIDValue", ["01", "SN-1"], ["ok", "01ABFF", 0]],
    ["GetIDValue", ["99", "SN-1"], ["error", -10002, "Other error.", -10002]],
    ["errorNo", [], ["ok", -10002, -10002]],
    ["GetIDValue", ["01", "RET:-200"], ["error", -200, "The Pin verifed error.", -200]],
    ["GetIDValue", ["01", "RET:7"], ["ok", "", 7]],               // a positive code raises nothing
    ["initCard", ["123456", "01"], ["ok", undefined, -10001]],     // reports through errorNo only
    ["checkDriver", ["99"], ["ok", 0, -10002]]
  ];
  for (var i = 0; i < cases.length; i++) {
    var c = cases[i], what = c[0] + "(" + c[1].join(", ") + ")", got = null;
    var p = c[1].length === 0 ? o[c[0]]() : c[1].length === 1 ? o[c[0]](c[1][0]) : o[c[0]](c[1][0], c[1][1]);
    p.then(function (v) { got = ["ok", v, o.lastErrorNo]; },
           function (e) { got = ["error", e, o.lastErrorNo]; });
    if (!got) { fail(what + ": the promise did not settle"); continue; }
    var want = c[2];
    checkEqual(got[0], want[0], what + ": outcome" + (got[0] == "error" ? " (" + got[1].number + " " + got[1].message + ")" : ""));
    if (got[0] != want[0]) continue;
    if (want[0] == "ok") {
      checkEqual(got[1], want[1], what + ": value");
      checkEqual(got[2], want[2], what + ": lastErrorNo");
    } else {
      var e = got[1];
      check(e instanceof Error, what + ": rejects with an Error");
      checkEqual(e.number, want[1], what + ": number");
      checkEqual(e.message, want[2], what + ": message");
      checkEqual(e.description, want[2], what + ": description");
      checkEqual(e.errorNo, want[3], what + ": errorNo");
      checkEqual(got[2], want[3], what + ": lastErrorNo");
    }
  }

  // Version is a property of the control and a method here.
  var version = null;
  o.Version().then(function (v) { version = v; });
  checkEqual(version, createVartok().Version, "Version");
}
