// After the package is installed: the control that "Vartok.Vartok" creates in
// this script host's architecture is the installed one, and the demo's
// enrolment runs with it onto the software key module of the same
// installation. Run by msi_wine_test.sh through the script-test runner.
var VT_ENROL_LIBRARY = true;

// A folder from the process environment (Wine's ExpandEnvironmentStrings
// leaves a NUL at the end of its result, which cuts what is appended to it).
function envFolder(name) { return String(vtShell.Environment("PROCESS")(name)).replace(/\0[\s\S]*$/, ""); }

function test() {
  var clsid = vtShell.RegRead("HKCR\\Vartok.Vartok\\CLSID\\");
  var server = vtShell.RegRead("HKCR\\CLSID\\" + clsid + "\\InprocServer32\\");
  // %ProgramFiles% is this architecture's folder (Program Files (x86) for 32-bit cscript).
  var folder = envFolder("ProgramFiles") + "\\Vartok";
  checkEqual(server.toLowerCase(), (folder + "\\Vartok.dll").toLowerCase(), "registered server of " + vt.arch);
  checkEqual(vtShell.RegRead("HKCR\\CLSID\\" + clsid + "\\InprocServer32\\ThreadingModel"), "Apartment", "threading model");

  var module = folder + "\\VtSoftKey.dll";
  check(vtFiles.FileExists(module), "installed module " + module);
  // The administration tool is installed once, in the x86 folder; the key
  // store it works on is the user's, shared by both architectures.
  var adminPath = envFolder("ProgramFiles(x86)") + "\\Vartok\\softkey-admin.exe";
  var admin = "\"" + adminPath + "\"";
  var key = "SK-MSI-" + vt.arch;
  runProgram(admin + " wipe " + key);
  checkEqual(runProgram(admin + " plug " + key), 0, "softkey-admin plug");
  setKeyType("SoftK07", { TEVHardCtrlPath: module, TEVSoftCtrlPath: module, TEVCtrlEdition: "1.0" });
  eval(readText(vt.sourceDir + "\\examples\\enrol.js"));
  var t = enrol(createVartok("Vartok.Vartok"), { type: "07", pin: "246810", admin: adminPath, caDir: vt.workDir + "\\ca",
                                                  workDir: vt.workDir, request: "CN=Installed User;KEY=EC256" }, say);
  enrolSummary(t, say);
  checkEqual(t.failed, 0, "failed steps");
  check(t.passed >= 17, "steps passed: " + t.passed);
  checkEqual(runProgram(admin + " wipe " + key), 0, "softkey-admin wipe");
}
