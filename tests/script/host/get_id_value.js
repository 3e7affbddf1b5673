// GetIDValue from script: the ID value as hexadecimal text, failures as
// exceptions carrying the code and the message, errorNo after each call.
function test() {
  setKeyType("KeyAA01", { TEVHardCtrlPath: modulePath("idkey") });
  setKeyType("KeyAA02", { TEVHardCtrlPath: vt.workDir + "\\missing.dll" });
  setKeyType("KeyAA03", { TEVHardCtrlPath: vt.cscript });  // loads, lacks the export
  var o = createVartok();

  checkEqual(o.GetIDValue("01", "SN-1"), "01ABFF", "ID value");
  checkEqual(o.errorNo, 0, "errorNo after success");
  checkEqual(o.GetIDValue("01", "EMPTY"), "", "an empty ID value");

  var failures = [
    // type, media ID, number, description
    ["99", "SN-1", -10002, "Other error."],
    ["02", "SN-1", -10000, "The system cannot find the file specified."],
    ["03", "SN-1", -10001, "Other error."],
    ["01", "RET:-200", -200, "The Pin verifed error."],
    ["01", "RET:-101", -101, "There is not any UsbKey."],
    ["01", "RET:-1104", -1104, "Other error."]
  ];
  for (var i = 0; i < failures.length; i++) {
    var c = failures[i];
    var what = "GetIDValue(" + c[0] + ", " + c[1] + ")";
    checkThrows(function () { o.GetIDValue(c[0], c[1]); }, c[2], c[3], what);
    checkEqual(o.errorNo, c[2], what + ": errorNo");
  }

  // A positive module code is a success HRESULT: nothing is raised, the
  // control leaves the result unset (a null BSTR, which the script reads as
  // the empty string), only errorNo tells.
  var r = "unchanged";
  try {
    r = o.GetIDValue("01", "RET:7");
  } catch (e) {
    fail("a positive code raised " + e.number);
  }
  checkEqual(r, "", "result for a positive code");
  checkEqual(o.errorNo, 7, "errorNo for a positive code");

  // errorNo is one value for every object of the process.
  var other = createVartok("Vartok.Vartok.1");
  checkEqual(other.errorNo, 7, "errorNo seen by a second object");
}
