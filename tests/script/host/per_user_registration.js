// DllInstall with "user" (any case, nothing more) registers under
// HKCU\Software\Classes only; any other command line registers machine-wide.
// Wine does not create objects from per-user entries, so the entries are
// checked, not the object. Ends with the machine-wide registration the other
// tests need (Wine registers the type library machine-wide even "for the
// user", so the per-user unregistration removes it).
var CLSID = "{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}";
var USER = "HKCU\\Software\\Classes\\";
function userKey(path) { return USER + path; }
function test() {
  var cases = ["user", "USER", "uSeR"];
  for (var i = 0; i < cases.length; i++) {
    var what = "/i:" + cases[i];
    checkEqual(regsvr32("/n /i:" + cases[i]), 0, what + ": registration");
    checkEqual(regRead(userKey("CLSID\\" + CLSID + "\\InprocServer32\\")), vt.dll, what + ": InprocServer32");
    checkEqual(regRead(userKey("CLSID\\" + CLSID + "\\InprocServer32\\ThreadingModel")), "Apartment", what + ": model");
    checkEqual(regRead(userKey("Vartok.Vartok\\CurVer\\")), "Vartok.Vartok.1", what + ": CurVer");
    checkEqual(regRead(userKey("AppID\\Vartok.dll\\AppID")), "{D9F2A3B4-6E78-4C9A-B1C2-D3E4F5061728}", what + ": AppID");
    checkEqual(regsvr32("/u /n /i:" + cases[i]), 0, what + ": unregistration");
    check(!regExists(userKey("CLSID\\" + CLSID)), what + ": class key removed");
    check(!regExists(userKey("Vartok.Vartok")), what + ": ProgID removed");
    check(!regExists(userKey("AppID\\Vartok.dll")), what + ": AppID entry removed");
  }
  var machine = ["users", "user2", ""];
  for (var j = 0; j < machine.length; j++) {
    var w = "/i:" + machine[j];
    checkEqual(regsvr32("/n /i:" + machine[j]), 0, w + ": registration");
    check(!regExists(userKey("CLSID\\" + CLSID)), w + ": nothing per user");
    checkEqual(regRead("HKCR\\CLSID\\" + CLSID + "\\InprocServer32\\"), vt.dll, w + ": machine-wide");
  }
  checkEqual(regsvr32(""), 0, "machine-wide registration again");
  checkEqual(createVartok().Version, "1.0.0.12", "the object after all that");
}
