// WritePKCS7 from script: a chain issued by OpenSSL goes in, the user's
// certificate alone reaches the module, re-encoded in lines of 64; failures
// raise the member's own call path messages or the table's.
// vt-include: enrol_fixtures.js (fx: made by make_fixtures.sh)


function test() {
  var dll = moduleCopy("fakekey", "k1");
  setCallPathKeyTypes(dll);
  var o = createVartok();

  var installs = [
    // what, PKCS#7 text, what the module must receive
    ["user then root, one line", fx.userRoot, fx.userText],
    ["root then user, lines of 64", fx.rootUserWrapped, fx.userText],
    ["a bare certificate", fx.userBare, fx.userText],
    ["two texts: LF right before ||", fx.userRoot + "||" + fx.user2Root, fx.userText + "||" + fx.user2Text],
    ["three texts", fx.rootUserWrapped + "||" + fx.user2Root + "||" + fx.userBare,
     fx.userText + "||" + fx.user2Text + "||" + fx.userText]
  ];
  for (var i = 0; i < installs.length; i++) {
    var c = installs[i];
    writeText(dll + ".calls", "");
    var r = "unset";
    try {
      r = o.WritePKCS7(c[1], "01", "SN-1");
    } catch (e) {
      fail(c[0] + ": raised " + e.number + " " + e.description);
    }
    checkEqual(r, 0, c[0] + ": longResult");
    checkEqual(o.errorNo, 0, c[0] + ": errorNo");
    var calls = callsOf(dll, "WritePKCS7");
    checkEqual(calls.length, 1, c[0] + ": one call");
    checkEqual(calls[0], "WritePKCS7 serial=" + hexOf("SN-1") + " certs=" + hexOf(c[2]) + " len=" + c[2].length +
               " nul=0", c[0] + ": what the module received");
  }

  var failures = [
    // what, text, type, module answer, number, description, module called
    ["unconfigured type", fx.userRoot, "99", "", -10002, "Can not find Registry configure.", false],
    ["module missing", fx.userRoot, "02", "", -10000, "Load DLL of registry configure failed.", false],
    ["export missing", fx.userRoot, "03", "", -10001, "DLL Interface Error.", false],
    ["enveloped data", fx.enveloped, "01", "", -10003, "The parameter is error.", false],
    ["all certificates self-issued", fx.roots, "01", "", -10003, "The parameter is error.", false],
    ["a leading ||", "||" + fx.userRoot, "01", "", -10003, "The parameter is error.", false],
    ["PEM headers", "-----BEGIN PKCS7-----\n" + fx.userRoot + "\n-----END PKCS7-----", "01", "", -10003,
     "The parameter is error.", false],
    ["module cannot write", fx.userRoot, "01", "WritePKCS7 ret=-408\n", -408,
     "The error occurred when writing certificate to usbkey.", true],
    ["module: written before", fx.userRoot, "01", "WritePKCS7 ret=-353\n", -353, "Do not write cert again.", true],
    ["module code not in the table", fx.userRoot, "01", "WritePKCS7 ret=-1104\n", -1104, "Other error.", true]
  ];
  for (var j = 0; j < failures.length; j++) {
    var f = failures[j];
    writeText(dll + ".cfg", f[3]);
    writeText(dll + ".calls", "");
    checkThrows(function () { o.WritePKCS7(f[1], f[2], "SN-1"); }, f[4], f[5], f[0]);
    checkEqual(o.errorNo, f[4], f[0] + ": errorNo");
    checkEqual(callsOf(dll, "WritePKCS7").length, f[6] ? 1 : 0, f[0] + ": module called");
  }

  // A positive module code raises nothing; longResult and errorNo carry it.
  writeText(dll + ".cfg", "WritePKCS7 ret=5\n");
  var p = "unset";
  try {
    p = o.WritePKCS7(fx.userRoot, "01", "SN-1");
  } catch (e) {
    fail("a positive code raised " + e.number);
  }
  checkEqual(p, 5, "longResult for a positive code");
  checkEqual(o.errorNo, 5, "errorNo for a positive code");
}
