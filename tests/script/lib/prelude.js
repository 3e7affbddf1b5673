// Helpers for JScript tests, put in front of every .js test by the runner
// (after the generated `vt` settings). Wine's JScript is ES3: no JSON, no
// Array.indexOf or forEach, no String.trim.
var vtFailures = 0;
var vtShell = new ActiveXObject("WScript.Shell");
var vtFiles = new ActiveXObject("Scripting.FileSystemObject");
var VT_CONFIG_KEY = "HKLM\\SOFTWARE\\Orvane\\CertDllConfig\\";

function say(text) { WScript.Echo(text); }
function fail(what) { vtFailures++; WScript.Echo("FAIL: " + what); }
function check(condition, what) { if (!condition) fail(what); }
function checkEqual(actual, expected, what) {
  if (actual !== expected)
    fail(what + ": expected <" + expected + "> (" + typeof expected + "), got <" + actual + "> (" + typeof actual + ")");
}

// Runs fn and returns the error it raised, or null (and a failure) when it
// raised none. With `number` and `description`, checks them too.
function checkThrows(fn, number, description, what) {
  try {
    fn();
  } catch (e) {
    if (number !== undefined) checkEqual(e.number, number, what + ": error number");
    if (description !== undefined) checkEqual(e.description, description, what + ": error description");
    return e;
  }
  fail(what + ": no error was raised");
  return null;
}

function createVartok(progId) { return new ActiveXObject(progId || "Vartok.Vartok"); }

// A key type under HKLM\SOFTWARE\Orvane\CertDllConfig, in the view of this
// (32- or 64-bit) script host, which is the view the control reads.
// values: { TEVHardCtrlPath: "...", TEVMID: 52, ... }; numbers become REG_DWORD.
function setKeyType(subkey, values) {
  vtShell.RegWrite(VT_CONFIG_KEY + subkey + "\\", "", "REG_SZ");
  for (var name in values) {
    var v = values[name];
    vtShell.RegWrite(VT_CONFIG_KEY + subkey + "\\" + name, v, typeof v == "number" ? "REG_DWORD" : "REG_SZ");
  }
}
// Removes every key type (the runner also does this before each test).
function clearKeyTypes() { runProgram(vt.reg + " delete \"HKLM\\SOFTWARE\\Orvane\\CertDllConfig\" /f"); }

// A copy of a module DLL built from modules/ (e.g. "idkey", "fakekey"),
// named `as`.dll in this test's own folder; returns its full path. Each copy
// has its own "<file>.cfg" and "<file>.calls" beside it.
function moduleCopy(module, as) {
  var target = vt.workDir + "\\" + (as || module) + ".dll";
  vtFiles.CopyFile(modulePath(module), target, true);
  return target;
}
function modulePath(module) { return vt.moduleDir + "\\" + module + ".dll"; }
// A fakekey copy named `as`.dll answering as `cfg` says (its "<file>.cfg").
function fakekey(as, cfg) {
  var dll = moduleCopy("fakekey", as);
  writeText(dll + ".cfg", cfg);
  return dll;
}

function writeText(path, text) {
  var f = vtFiles.CreateTextFile(path, true, false);
  f.Write(text);
  f.Close();
}
function readText(path) {
  if (!vtFiles.FileExists(path)) return null;
  var f = vtFiles.OpenTextFile(path, 1, false, 0);
  var text = f.AtEndOfStream ? "" : f.ReadAll();
  f.Close();
  return text;
}

// Runs a program hidden, waits, returns its exit code.
function runProgram(commandLine) { return vtShell.Run(commandLine, 0, true); }
// regsvr32 of this architecture on the DLL under test (or another file).
function regsvr32(args, dll) { return runProgram(vt.regsvr32 + " /s " + args + " \"" + (dll || vt.dll) + "\""); }
// A registry value in this host's view, or null when it is missing.
function regRead(path) {
  try { return vtShell.RegRead(path); } catch (e) { return null; }
}
function regExists(keyPath) {
  return runProgram(vt.reg + " query \"" + keyPath + "\"") == 0;
}

// fakekey records texts and bytes as upper-case hex (see tests/fakes/fakekey).
function hexOf(text) {
  var h = "";
  for (var i = 0; i < text.length; i++) {
    var c = text.charCodeAt(i).toString(16).toUpperCase();
    h += (c.length < 2 ? "0" : "") + c;
  }
  return h;
}
// fakekey's recorded calls of the export `name`, without line ends.
function callsOf(dll, name) {
  var text = readText(dll + ".calls");
  var found = [];
  if (text === null) return found;
  var lines = text.split("\n");
  for (var i = 0; i < lines.length; i++)
    if (lines[i].substr(0, name.length + 1) == name + " ") found[found.length] = lines[i].replace("\r", "");
  return found;
}
// fakekey's last recorded call, without its line end.
function lastCall(dll) {
  var text = readText(dll + ".calls");
  if (text === null) return null;
  var lines = text.replace(/\r/g, "").split("\n");
  return lines.length > 1 ? lines[lines.length - 2] : null;
}
// Each row [what, type, module answer, number, description]: with the answer
// in the fakekey copy `dll`'s settings, call(type) must raise number with
// description, and errorNo must read number after it.
function checkModuleFailures(o, dll, rows, call) {
  for (var i = 0; i < rows.length; i++) {
    var f = rows[i];
    writeText(dll + ".cfg", f[2]);
    checkThrows(function () { call(f[1]); }, f[3], f[4], f[0]);
    checkEqual(o.errorNo, f[3], f[0] + ": errorNo");
  }
}
// Type 01 served by the fakekey copy `dll`, 02 by a module file that does not
// exist (-10000), 03 by a module without the exports (-10001).
function setCallPathKeyTypes(dll) {
  setKeyType("KeyAA01", { TEVHardCtrlPath: dll });
  setKeyType("KeyAA02", { TEVHardCtrlPath: vt.workDir + "\\missing.dll" });
  setKeyType("KeyAA03", { TEVHardCtrlPath: modulePath("fakebare") });
}
