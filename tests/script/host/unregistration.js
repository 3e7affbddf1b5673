// Unregistration removes the class, both ProgIDs, the AppID entries and the
// type library, and keeps the shared CLSID and AppID keys; it can be
// repeated. The DLL is registered again at the end for the tests after this.
var CLSID = "{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}";
var APPID = "{D9F2A3B4-6E78-4C9A-B1C2-D3E4F5061728}";
var LIBID = "{C8E1F2A3-5D67-4B89-A0B1-C2D3E4F50617}";
function test() {
  checkEqual(regsvr32(""), 0, "registration");
  checkEqual(regsvr32("/u"), 0, "unregistration");
  var gone = ["HKCR\\CLSID\\" + CLSID, "HKCR\\Vartok.Vartok", "HKCR\\Vartok.Vartok.1", "HKCR\\AppID\\" + APPID,
              "HKCR\\AppID\\Vartok.dll",
              // the type library key is shared by both architectures: only ours goes
              "HKCR\\TypeLib\\" + LIBID + "\\1.0\\0\\" + vt.arch];
  for (var i = 0; i < gone.length; i++) check(!regExists(gone[i]), gone[i] + " is gone");
  check(regExists("HKCR\\CLSID"), "HKCR\\CLSID stays");
  check(regExists("HKCR\\AppID"), "HKCR\\AppID stays");
  checkThrows(function () { return createVartok(); }, undefined, undefined, "creation after unregistration");
  checkEqual(regsvr32("/u"), 0, "unregistering what is not registered");
  checkEqual(regsvr32(""), 0, "registration again");
  checkEqual(createVartok().Version, "1.0.0.12", "the object after registering again");
}
