// GetPubKeySignValue from script: the public keys of OpenSSL-made requests
// and the random number reach the module byte for byte (the requests decoded
// by the system's CryptStringToBinaryW); the output comes back as records.
// vt-include: enrol_fixtures.js (fx: made by make_fixtures.sh)

function repeat(s, n) { var r = ""; for (var i = 0; i < n; i++) r += s; return r; }

function test() {
  var dll = moduleCopy("fakekey", "k1");
  setCallPathKeyTypes(dll);
  var o = createVartok();

  // One record of 66 bytes (second byte 0x40): returned whole.
  var record = "30" + "40" + repeat("AB", 64);
  writeText(dll + ".cfg", "GetPubKeySignValue hex=" + record + "\n");
  checkEqual(o.GetPubKeySignValue("01", 1, fx.rsa2048 + "||" + fx.ec, "SN-1"), record, "one record");
  checkEqual(o.errorNo, 0, "errorNo");
  var info = fx.rsa2048Item + "7C7C" + fx.ecItem;
  checkEqual(info.length, 2 * 333, "RSA-2048 || EC is 333 bytes");
  var calls = callsOf(dll, "GetPubKeySignValue");
  checkEqual(calls.length, 2, "size query and call");
  var sent = " random=00000001 serial=" + hexOf("SN-1") + " info=" + info + " infolen=333";
  checkEqual(calls[0], "GetPubKeySignValue" + sent + " out=null size=0", "the size query");
  checkEqual(calls[1], "GetPubKeySignValue" + sent + " out=buf size=66", "the call");

  // Two records at a stride of 68 (2 bytes skipped between them).
  var second = "31" + "40" + repeat("CD", 64);
  writeText(dll + ".cfg", "GetPubKeySignValue hex=" + record + "EEEE" + second + "\n");
  writeText(dll + ".calls", "");
  checkEqual(o.GetPubKeySignValue("01", 0x01020304, fx.ec, "SN-1"), record + "||" + second, "two records");
  calls = callsOf(dll, "GetPubKeySignValue");
  checkEqual(calls[0], "GetPubKeySignValue random=01020304 serial=" + hexOf("SN-1") + " info=" + fx.ecItem +
             " infolen=68 out=null size=0", "EC alone, random big-endian");

  // Any other output whole; 60 bytes with 0x40: no record.
  writeText(dll + ".cfg", "GetPubKeySignValue hex=" + repeat("11", 256) + "\n");
  checkEqual(o.GetPubKeySignValue("01", 7, fx.ec, "SN-1"), repeat("11", 256), "256 bytes whole");
  writeText(dll + ".cfg", "GetPubKeySignValue hex=0040" + repeat("11", 58) + "\n");
  checkEqual(o.GetPubKeySignValue("01", 7, fx.ec, "SN-1"), "", "60 bytes: empty");

  // Any PEM label: the system's CryptStringToBinaryW decodes the request
  // (the control's own decoder knows "CERTIFICATE REQUEST" only).
  writeText(dll + ".calls", "");
  var newPem = "-----BEGIN NEW CERTIFICATE REQUEST-----\r\n" + fx.ec + "\r\n-----END NEW CERTIFICATE REQUEST-----\r\n";
  try {
    o.GetPubKeySignValue("01", 7, newPem, "SN-1");
  } catch (e) {
    fail("a NEW CERTIFICATE REQUEST header raised " + e.number);
  }
  calls = callsOf(dll, "GetPubKeySignValue");
  check(calls.length == 2 && calls[0].indexOf(" info=" + fx.ecItem + " ") > 0, "decoded through Crypt32");

  // Every mix of bare base64 and PEM in pairs and triples (RSA, EC, RSA):
  // each request is decoded alone, never with the next one's PEM header.
  var rsaBare = fx.rsa2048.replace(/-----[^-]*-----\n/g, "");
  var ecPem = "-----BEGIN CERTIFICATE REQUEST-----\n" + fx.ec + "\n-----END CERTIFICATE REQUEST-----\n";
  var forms = [[rsaBare, fx.rsa2048, fx.rsa2048Item], [fx.ec, ecPem, fx.ecItem], [rsaBare, fx.rsa2048, fx.rsa2048Item]];
  writeText(dll + ".cfg", "GetPubKeySignValue hex=" + record + "\n");
  for (var count = 2; count <= 3; count++) {
    for (var mix = 0; mix < (1 << count); mix++) {
      var text = "", items = "", name = "";
      for (var p = 0; p < count; p++) {
        var isPem = (mix >> p) & 1;
        text += (p ? "||" : "") + forms[p][isPem];
        items += (p ? "7C7C" : "") + forms[p][2];
        name += (p ? " || " : "") + (isPem ? "PEM" : "bare");
      }
      writeText(dll + ".calls", "");
      try {
        o.GetPubKeySignValue("01", 7, text, "SN-1");
      } catch (e) {
        fail(name + ": raised " + e.number);
      }
      calls = callsOf(dll, "GetPubKeySignValue");
      check(calls.length == 2 && calls[0].indexOf(" info=" + items + " ") > 0, name + ": each request's own key");
    }
  }

  // Three RSA-2048 fit in 1,000 bytes.
  writeText(dll + ".cfg", "GetPubKeySignValue hex=" + record + "\n");
  writeText(dll + ".calls", "");
  o.GetPubKeySignValue("01", 7, fx.rsa2048 + "||" + fx.rsa2048 + "||" + fx.rsa2048, "SN-1");
  calls = callsOf(dll, "GetPubKeySignValue");
  check(calls.length == 2 && calls[0].indexOf(" infolen=793 ") > 0, "three RSA-2048: 793 bytes");

  var failures = [
    // what, type, requests, module answer, number, description, module calls
    ["unconfigured type", "99", fx.ec, "", -10002, "Other error.", 0],
    ["module missing", "02", fx.ec, "", -10000, "The system cannot find the file specified.", 0],
    ["export missing", "03", fx.ec, "", -10001, "Other error.", 0],
    ["two RSA-4096 exceed 1,000 bytes", "01", fx.rsa4096 + "||" + fx.rsa4096, "", -1201, "Other error.", 0],
    ["not a request", "01", "not a request", "", -1201, "Other error.", 0],
    ["a leading ||", "01", "||" + fx.ec, "", -1201, "Other error.", 0],
    ["size query fails", "01", fx.ec, "GetPubKeySignValue qret=-200 hex=00\n", -200, "The Pin verifed error.", 1],
    ["second call fails", "01", fx.ec, "GetPubKeySignValue ret=-359 hex=00\n", -1201, "Other error.", 2]
  ];
  for (var j = 0; j < failures.length; j++) {
    var f = failures[j];
    writeText(dll + ".cfg", f[3]);
    writeText(dll + ".calls", "");
    checkThrows(function () { o.GetPubKeySignValue(f[1], 1, f[2], "SN-1"); }, f[4], f[5], f[0]);
    checkEqual(o.errorNo, f[4], f[0] + ": errorNo");
    checkEqual(callsOf(dll, "GetPubKeySignValue").length, f[6], f[0] + ": module calls");
  }
}
