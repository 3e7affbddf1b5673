// CreatePKCS10 from script: the request text back, the page's parameters
// carried unchanged; the call path's three failures raise the member's own
// texts.
function test() {
  var dll = moduleCopy("fakekey", "k1");
  setCallPathKeyTypes(dll);
  var o = createVartok();

  writeText(dll + ".cfg", "CreatePKCS10 out=MIIBrequest\n");
  checkEqual(o.CreatePKCS10("CN=Customer;RSA2048", "01", "SN-1"), "MIIBrequest", "request text");
  checkEqual(o.errorNo, 0, "errorNo");
  checkEqual(lastCall(dll), "CreatePKCS10 req=" + hexOf("CN=Customer;RSA2048") + " reqlen=19 serial=" +
             hexOf("SN-1") + " size=4096", "what the module received");

  o.CreatePKCS10("", "01", "SN-1");
  checkEqual(lastCall(dll), "CreatePKCS10 req= reqlen=0 serial=" + hexOf("SN-1") + " size=4096", "an empty request");

  writeText(dll + ".cfg", "CreatePKCS10 size=0 out=MIIB\n");
  checkEqual(o.CreatePKCS10("r", "01", "SN-1"), "", "length 0: empty");
  writeText(dll + ".cfg", "CreatePKCS10 size=5 out=MIIB\n");
  var withNul = o.CreatePKCS10("r", "01", "SN-1");
  checkEqual(withNul.length, 5, "a length counting the NUL");
  checkEqual(withNul.charCodeAt(4), 0, "ends in a NUL character");

  var failures = [
    // what, type, module answer, number, description
    ["unconfigured type", "99", "", -10002, "Can not find Registry configure."],
    ["module missing", "02", "", -10000, "Load DLL of registry configure failed."],
    ["export missing", "03", "", -10001, "DLL Interface Error."],
    ["key pair failure", "01", "CreatePKCS10 ret=-403\n", -403, "The error occurred when Generating keypair."],
    ["request failure", "01", "CreatePKCS10 ret=-404\n", -404, "The error occurred when creating pkcs10."],
    ["no key", "01", "CreatePKCS10 ret=-102\n", -102, "There is not any UsbKey."],
    ["module code not in the table", "01", "CreatePKCS10 ret=-1104\n", -1104, "Other error."],
    ["module returns -10001 itself", "01", "CreatePKCS10 ret=-10001\n", -10001, "Other error."],
    ["a length beyond the buffer", "01", "CreatePKCS10 size=4097 out=MIIB\n", -10004, "Other error."]
  ];
  checkModuleFailures(o, dll, failures, function (type) { o.CreatePKCS10("r", type, "SN-1"); });
}
