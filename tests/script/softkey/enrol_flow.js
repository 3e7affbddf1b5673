// The demo's enrolment (examples/enrol.js) through Vartok.dll onto the
// software key, for an RSA and an EC request. The key lives in the user's
// default store of the Wine prefix, under a media ID of this test's own,
// wiped before and after.
var VT_ENROL_LIBRARY = true;

function test() {
  var admin = "\"" + vt.moduleDir + "\\softkey-admin.exe\"";
  var key = "SK-FLOW-" + vt.arch;
  runProgram(admin + " wipe " + key);
  checkEqual(runProgram(admin + " plug " + key), 0, "softkey-admin plug");
  setKeyType("SoftK07", { TEVHardCtrlPath: vt.moduleDir + "\\VtSoftKey.dll",
                          TEVSoftCtrlPath: vt.moduleDir + "\\VtSoftKey.dll", TEVCtrlEdition: "1.0" });
  eval(readText(vt.moduleDir + "\\enrol.js"));
  var requests = ["C=CN;O=Vartok Demo;CN=Script User;KEY=RSA2048", "CN=Script EC;KEY=EC256;FORMAT=BASE64"];
  for (var i = 0; i < requests.length; i++) {
    var t = enrol(createVartok(), { type: "07", pin: "246810", admin: vt.moduleDir + "\\softkey-admin.exe", caDir: vt.workDir + "\\ca",
                                    workDir: vt.workDir, request: requests[i] }, say);
    enrolSummary(t, say);
    checkEqual(t.failed, 0, "failed steps for " + requests[i]);
    check(t.passed >= 17, "steps passed for " + requests[i] + ": " + t.passed);
  }
  checkEqual(runProgram(admin + " wipe " + key), 0, "softkey-admin wipe");
}
