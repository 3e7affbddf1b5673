// The demo's enrolment (examples/enrol.js) through Vartok.dll onto a
// PKCS#11 token: VtP11Key.dll over fakep11.dll, a token that signs with the
// raw RSA and ECDSA mechanisms only. The library setting is the module's
// HKLM value; the security officer's PIN comes from its setting.
var VT_ENROL_LIBRARY = true;

// vt-env: VARTOK_P11_SO_PIN=12345678
function test() {
  var library = moduleCopy("fakep11", "p11");
  writeText(library + ".cfg", "serial=SCRIPT-" + vt.arch + "\n");
  vtShell.RegWrite("HKLM\\SOFTWARE\\Orvane\\VtP11Key\\Library", library, "REG_SZ");
  setKeyType("P11Ky08", { TEVHardCtrlPath: modulePath("VtP11Key"), TEVSoftCtrlPath: modulePath("VtP11Key"),
                          TEVCtrlEdition: "1.0" });
  try {
    eval(readText(vt.moduleDir + "\\enrol.js"));
    var requests = ["C=CN;O=Vartok Demo;CN=Token User;KEY=RSA2048", "CN=Token EC;KEY=EC256;FORMAT=BASE64"];
    for (var i = 0; i < requests.length; i++) {
      var o = createVartok();
      var t = enrol(o, { type: "08", pin: "246810", admin: vt.moduleDir + "\\softkey-admin.exe",
                         caDir: vt.workDir + "\\ca", workDir: vt.workDir, request: requests[i] }, say);
      enrolSummary(t, say);
      checkEqual(t.failed, 0, "failed steps for " + requests[i]);
      check(t.passed >= 17, "steps passed for " + requests[i] + ": " + t.passed);
    }
    var calls = readText(library + ".calls") || "";
    check(calls.indexOf("C_SignInit CKM_RSA_PKCS") >= 0, "RSA signed over a DigestInfo of the module's own");
    check(calls.indexOf("C_SignInit CKM_ECDSA") >= 0, "EC signed over a hash of the module's own");
  } finally {
    createVartok().clearAllPinCache();
    runProgram(vt.reg + " delete \"HKLM\\SOFTWARE\\Orvane\\VtP11Key\" /f");
  }
}
