// A whole enrolment onto a key through the Vartok control, the way a bank's
// page does it, with softkey-admin standing in for the bank's CA and for the
// page's check of the signature value.
//
//   cscript //nologo enrol.js TYPE PIN ADMIN CA-DIR WORK-DIR [REQUEST]
//
// TYPE is the key type's code, PIN the PIN to initialise the key with,
// ADMIN the path of softkey-admin.exe, CA-DIR the demo CA's folder, WORK-DIR
// a folder for the texts passed around. REQUEST defaults to
// "C=CN;O=Vartok Demo;CN=Demo User;KEY=RSA2048". Wine's JScript is ES3: no
// JSON, no Array.indexOf.
//
// Exit status: 100 when every step passed, 1 when one failed, 2 for a usage
// error. Success is 100 rather than 0 because cscript also exits 0 when a
// script dies of an error (a syntax error, say): a caller must take exactly
// 100, and the "summary:" line, as success.

var E_NOTIMPL = -2147467263;

function enrolFiles() { return new ActiveXObject("Scripting.FileSystemObject"); }
function enrolWrite(path, text) {
  var f = enrolFiles().CreateTextFile(path, true, false);
  f.Write(text);
  f.Close();
}
function enrolRead(path) {
  var fs = enrolFiles();
  if (!fs.FileExists(path)) return null;
  var f = fs.OpenTextFile(path, 1, false, 0);
  var text = f.AtEndOfStream ? "" : f.ReadAll();
  f.Close();
  return text;
}
function enrolRun(commandLine) { return new ActiveXObject("WScript.Shell").Run(commandLine, 0, true); }

// Runs the steps on control `o`; `p` holds type, pin, admin, caDir, workDir,
// request. `log(text)` prints. Returns { passed, failed, skipped }.
function enrol(o, p, log) {
  var tally = { passed: 0, failed: 0, skipped: 0 };
  var shown = function (v) {
    var s = ("" + v).replace(/[\r\n]+/g, " ");
    return s.length > 72 ? s.substring(0, 72) + "... (" + s.length + " characters)" : s;
  };
  // One step: fn returns a value to show, or throws; check (optional) says
  // whether the value is right ("" when it is, else why not).
  var step = function (name, fn, check) {
    var value, problem = "";
    try {
      value = fn();
      if (check) problem = check(value);
    } catch (e) {
      if (e.number == E_NOTIMPL) {
        tally.skipped++;
        log("  [skip] " + name + ": not built yet (E_NOTIMPL)");
        return null;
      }
      problem = "error " + e.number + " \"" + e.description + "\" (errorNo " + o.errorNo + ")";
    }
    if (!problem && o.errorNo !== 0) problem = "errorNo " + o.errorNo;
    if (problem) {
      tally.failed++;
      log("  [FAIL] " + name + ": " + problem);
      return null;
    }
    tally.passed++;
    log("  [ ok ] " + name + (value === undefined ? "" : ": " + shown(value)));
    return value === undefined ? true : value;
  };
  var notEmpty = function (v) { return v ? "" : "empty"; };
  var isOne = function (v) { return v === 1 ? "" : "answered " + v; };

  var ids = step("getAllMediaID", function () { return o.getAllMediaID(); }, notEmpty);
  var id = step("getMediaID " + p.type, function () { return o.getMediaID(p.type); }, notEmpty);
  if (!id) return tally;
  id = id.split("|")[0];
  log("         using key " + id);
  step("getMediaIDCounts " + p.type, function () { return o.getMediaIDCounts(p.type); },
       function (n) { return n >= 1 ? "" : "counted " + n; });
  step("checkDriver", function () { return o.checkDriver(p.type); }, isOne);
  step("checkCSP", function () { return o.checkCSP(p.type); }, isOne);
  step("checkDevice", function () { return o.checkDevice(p.type); }, isOne);
  step("CSPName", function () { return o.CSPName(p.type); }, notEmpty);
  step("initCardWithMediaID (PIN not shown)", function () { o.initCardWithMediaID(p.pin, id, p.type); });
  step("GetIDValue", function () { return o.GetIDValue(p.type, id); },
       function (v) { return /^[0-9A-F]{32}$/.test(v) ? "" : "not 16 bytes of hex"; });
  var p10 = step("CreatePKCS10 \"" + p.request + "\"", function () { return o.CreatePKCS10(p.request, p.type, id); },
                 function (v) { return v.indexOf("CERTIFICATE REQUEST") >= 0 || /^[A-Za-z0-9+\/=\n]+$/.test(v) ? "" : "not a request"; });
  if (!p10) return tally;
  var reqFile = p.workDir + "\\request.p10", p7File = p.workDir + "\\response.p7b";
  enrolWrite(reqFile, p10);
  var p7 = step("test CA issues the certificate", function () {
    var rc = enrolRun("\"" + p.admin + "\" issue \"" + p.caDir + "\" \"" + reqFile + "\" \"" + p7File + "\"");
    if (rc !== 0) throw { number: rc, description: "softkey-admin issue exited " + rc };
    return enrolRead(p7File);
  }, notEmpty);
  if (!p7) return tally;
  step("WritePKCS7", function () { o.WritePKCS7(p7, p.type, id); });
  var dns = step("getAllCertDN", function () { return o.getAllCertDN(p.type, id); }, notEmpty);
  if (dns) {
    step("getDeviceID by DN", function () { return o.getDeviceID(p.type, dns.split("||")[0]); },
         function (v) { return v === id ? "" : "named " + v; });
  }
  var random = 305419896;  // 0x12345678, as a page would draw it
  var sign = step("GetPubKeySignValue", function () { return o.GetPubKeySignValue(p.type, random, p10, id); }, notEmpty);
  if (sign) {
    var signFile = p.workDir + "\\sign.hex";
    enrolWrite(signFile, sign);
    step("signature value verifies with the request's public key", function () {
      var rc = enrolRun("\"" + p.admin + "\" verify \"" + reqFile + "\" " + random + " @\"" + signFile + "\"");
      if (rc !== 0) throw { number: rc, description: "softkey-admin verify exited " + rc };
    });
  }
  step("clearPinCache", function () { return o.clearPinCache(p.type, id); },
       function (v) { return v === 0 ? "" : "answered " + v; });
  step("Version", function () { return o.Version; }, notEmpty);
  return tally;
}

function enrolSummary(t, log) {
  log("summary: " + t.passed + " passed, " + t.failed + " failed, " + t.skipped + " not built yet");
}

if (typeof VT_ENROL_LIBRARY == "undefined") {
  var a = WScript.Arguments;
  if (a.length < 5) {
    WScript.Echo("usage: cscript //nologo enrol.js TYPE PIN ADMIN CA-DIR WORK-DIR [REQUEST]");
    WScript.Quit(2);
  }
  var log = function (t) { WScript.Echo(t); };
  var tally = { passed: 0, failed: 1, skipped: 0 };
  try {
    var control = new ActiveXObject("Vartok.Vartok");
    tally = enrol(control, { type: a(0), pin: a(1), admin: a(2), caDir: a(3), workDir: a(4),
                             request: a.length > 5 ? a(5) : "C=CN;O=Vartok Demo;CN=Demo User;KEY=RSA2048" }, log);
  } catch (e) {
    log("  [FAIL] cannot create Vartok.Vartok: " + e.number + " " + e.description);
  }
  enrolSummary(tally, log);
  WScript.Quit(tally.failed === 0 && tally.passed > 0 ? 100 : 1);
}
