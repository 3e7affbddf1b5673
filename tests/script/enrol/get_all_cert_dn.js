// getAllCertDN from script: size query, then the call; the module's text
// back; failures with the table's texts; no second call after a failed query.
function callLines(dll) {
  var text = readText(dll + ".calls");
  if (text === null || text === "") return [];
  var lines = text.replace(/\r/g, "").split("\n");
  lines.length = lines.length - 1;
  return lines;
}
function repeat(s, n) { var r = ""; for (var i = 0; i < n; i++) r += s; return r; }

function test() {
  var dll = moduleCopy("fakekey", "k1");
  setCallPathKeyTypes(dll);
  var o = createVartok();

  writeText(dll + ".cfg", "getAllCertDN out=CN=One,O=Bank|CN=Two,O=Bank\n");
  checkEqual(o.getAllCertDN("01", "SN-1"), "CN=One,O=Bank|CN=Two,O=Bank", "the DN list");
  checkEqual(o.errorNo, 0, "errorNo");
  var calls = callLines(dll);
  checkEqual(calls.length, 2, "size query and call");
  checkEqual(calls[0], "getAllCertDN serial=" + hexOf("SN-1") + " out=null size=0", "the size query");
  checkEqual(calls[1], "getAllCertDN serial=" + hexOf("SN-1") + " out=buf size=28", "the call");

  // A count that includes the NUL: the text up to its NUL.
  writeText(dll + ".cfg", "getAllCertDN size=28 out=CN=One,O=Bank|CN=Two,O=Bank\n");
  checkEqual(o.getAllCertDN("01", "SN-1"), "CN=One,O=Bank|CN=Two,O=Bank", "count with the NUL");

  var failures = [
    // what, type, serial, module answer, number, description, calls
    ["unconfigured type", "99", "SN-1", "", -10002, "Other error.", 0],
    ["module missing", "02", "SN-1", "", -10000, "The system cannot find the file specified.", 0],
    ["export missing", "03", "SN-1", "", -10001, "Other error.", 0],
    ["size query fails", "01", "SN-1", "getAllCertDN qret=-101 out=x\n", -101, "There is not any UsbKey.", 1],
    ["second call fails", "01", "SN-1", "getAllCertDN ret=-302 out=x\n", -302, "Read data error.", 2],
    ["a serial of 128 characters", "01", repeat("s", 128), "", -10003, "The parameter is error.", 0]
  ];
  for (var i = 0; i < failures.length; i++) {
    var f = failures[i];
    writeText(dll + ".cfg", f[3]);
    writeText(dll + ".calls", "");
    checkThrows(function () { o.getAllCertDN(f[1], f[2]); }, f[4], f[5], f[0]);
    checkEqual(o.errorNo, f[4], f[0] + ": errorNo");
    checkEqual(callLines(dll).length, f[6], f[0] + ": module calls");
  }
}
