// What only a misbehaving or pulled token shows, through Vartok.dll and
// VtP11Key.dll over fakep11.dll: a locked PIN, a token pulled between calls
// and put back, a library overstating its sizes, a serial number filling
// its field with no padding or end.
// vt-env: VARTOK_P11_SO_PIN=12345678
// vt-env: VARTOK_P11_PIN=0000 (a wrong one: only kept logins succeed)
function test() {
  var library = moduleCopy("fakep11", "p11");
  var settings = function (lines) { writeText(library + ".cfg", "serial=FAULTS\n" + lines); };
  vtShell.RegWrite("HKLM\\SOFTWARE\\Orvane\\VtP11Key\\Library", library, "REG_SZ");
  setKeyType("P11Ky08", { TEVHardCtrlPath: modulePath("VtP11Key"), TEVSoftCtrlPath: modulePath("VtP11Key"),
                          TEVCtrlEdition: "1.0" });
  var o = createVartok();
  // Each case: the token's settings, the call, and the errorNo it must end with.
  var cases = [
    { what: "a serial filling its field", cfg: "fill=1\nserial=ABCDEFGHIJKLMNOPQRS\n",
      call: function () { return o.getMediaID("08"); }, errorNo: 0, value: "ABCDEFGHIJKLMNOP" },
    { what: "a slot count larger than the room given", cfg: "oversize=slots\n",
      call: function () { return o.getMediaID("08"); }, errorNo: -302 },
    { what: "a locked PIN", cfg: "locked=1\n",
      call: function () { return o.CreatePKCS10("CN=Locked", "08", "FAULTS"); }, errorNo: -221 },
    { what: "a PIN the token says is locked", cfg: "locked=1\nlockflag=1\n",
      call: function () { return o.CreatePKCS10("CN=Locked", "08", "FAULTS"); }, errorNo: -221 },
    { what: "a wrong PIN", cfg: "",
      call: function () { return o.CreatePKCS10("CN=Wrong PIN", "08", "FAULTS"); }, errorNo: -200 },
    { what: "a token refusing to be initialised", cfg: "inittoken=84\n",
      call: function () { o.initCardWithMediaID("4321", "FAULTS", "08"); }, errorNo: -230 }
  ];
  try {
    for (var i = 0; i < cases.length; i++) {
      var c = cases[i];
      settings(c.cfg);
      var value;
      try { value = c.call(); } catch (e) { say(c.what + ": " + e.number + " " + e.description); }
      checkEqual(o.errorNo, c.errorNo, c.what + ": errorNo");
      if (c.value !== undefined) checkEqual(value, c.value, c.what + ": value");
    }

    // Pulled between calls: the kept login goes with it; put back, it needs the PIN again.
    settings("pin=4321\n");
    o.initCardWithMediaID("4321", "FAULTS", "08");
    checkEqual(o.errorNo, 0, "initCardWithMediaID");
    var p10 = o.CreatePKCS10("CN=Before", "08", "FAULTS");
    checkEqual(o.errorNo, 0, "CreatePKCS10 on the login initCard kept");
    check(("" + p10).indexOf("CERTIFICATE REQUEST") >= 0, "a request: " + p10);
    settings("pin=4321\npresent=0\n");
    checkEqual(o.getMediaID("08"), "", "no media ID once pulled");
    try { o.CreatePKCS10("CN=Gone", "08", "FAULTS"); } catch (e) {}
    checkEqual(o.errorNo, -101, "CreatePKCS10 on a pulled token");
    settings("pin=4321\n");
    checkEqual(o.getMediaID("08"), "FAULTS", "back again");
    try { o.CreatePKCS10("CN=Back", "08", "FAULTS"); } catch (e) {}
    checkEqual(o.errorNo, -200, "put back, a PIN is needed again (the setting's is wrong)");
  } finally {
    o.clearAllPinCache();
    runProgram(vt.reg + " delete \"HKLM\\SOFTWARE\\Orvane\\VtP11Key\" /f");
  }
}
