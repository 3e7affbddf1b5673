// deleteTempKeyOrCert from script: the module's result back; success leaves
// an earlier code in errorNo; failures with the table's texts.
function test() {
  var dll = moduleCopy("fakekey", "k1");
  setCallPathKeyTypes(dll);
  var o = createVartok();

  checkThrows(function () { o.getAllCertDN("99", "SN-1"); }, -10002, "Other error.", "an earlier failure");
  writeText(dll + ".cfg", "deleteTempKeyOrCert result=3\n");
  checkEqual(o.deleteTempKeyOrCert("CN=Temp,O=Bank", "01", "SN-1"), 3, "the module's result");
  checkEqual(o.errorNo, -10002, "success leaves errorNo as it was");
  checkEqual(lastCall(dll), "deleteTempKeyOrCert dn=" + hexOf("CN=Temp,O=Bank") + " dnlen=14 serial=" +
             hexOf("SN-1") + " result=0", "what the module received");
  o.deleteTempKeyOrCert("", "01", "SN-1");
  checkEqual(lastCall(dll), "deleteTempKeyOrCert dn= dnlen=0 serial=" + hexOf("SN-1") + " result=0", "an empty DN");

  var failures = [
    // what, type, module answer, number, description
    ["unconfigured type", "99", "", -10002, "Other error."],
    ["module missing", "02", "", -10000, "The system cannot find the file specified."],
    ["export missing", "03", "", -10001, "Other error."],
    ["no such certificate", "01", "deleteTempKeyOrCert ret=-405 result=9\n", -405, "The certificate does not exist."],
    ["locked key", "01", "deleteTempKeyOrCert ret=-221\n", -221, "The UsbKey is locked."]
  ];
  checkModuleFailures(o, dll, failures, function (type) { o.deleteTempKeyOrCert("CN=Temp", type, "SN-1"); });
}
