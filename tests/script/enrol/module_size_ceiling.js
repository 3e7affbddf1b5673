// A size word above the control's 16 MiB ceiling, from a real module DLL:
// -10004 ("Other error.") after the size query alone, nothing allocated for
// it (on x64 a size of 0x7fffffff made the control allocate and zero 2 GiB).
function callCount(dll) {
  var text = readText(dll + ".calls");
  if (text === null || text === "") return 0;
  return text.replace(/\r/g, "").split("\n").length - 1;
}

function test() {
  var dll = moduleCopy("fakekey", "k1");
  setCallPathKeyTypes(dll);
  var o = createVartok();
  var cases = [
    // what, module answer
    ["0x7fffffff from getAllCertDN", "getAllCertDN need=2147483647 out=CN=One\n", function () { o.getAllCertDN("01", "SN-1"); }],
    ["16 MiB + 1 from getAllCertDN", "getAllCertDN need=16777217 out=CN=One\n", function () { o.getAllCertDN("01", "SN-1"); }],
    ["0x7fffffff from GetIDValue", "GetIDValue need=2147483647 hex=01AB\n", function () { o.GetIDValue("01", "SN-1"); }]
  ];
  for (var i = 0; i < cases.length; i++) {
    var c = cases[i];
    writeText(dll + ".cfg", c[1]);
    writeText(dll + ".calls", "");
    checkThrows(c[2], -10004, "Other error.", c[0]);
    checkEqual(o.errorNo, -10004, c[0] + ": errorNo");
    checkEqual(callCount(dll), 1, c[0] + ": the size query alone");
  }
}
