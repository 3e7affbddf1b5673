// Registering again leaves exactly the class's keys: whatever had been
// added below CLSID\{CLSID} goes.
var CLSID = "{6F0B2C4E-8A51-4D7B-9E3C-52A1D0F7B318}";
var APPID = "{D9F2A3B4-6E78-4C9A-B1C2-D3E4F5061728}";
var LIBID = "{C8E1F2A3-5D67-4B89-A0B1-C2D3E4F50617}";
function test() {
  var k = "HKCR\\CLSID\\" + CLSID + "\\";
  checkEqual(regsvr32(""), 0, "first registration");
  vtShell.RegWrite(k + "Stray\\", "x", "REG_SZ");
  vtShell.RegWrite(k + "Programmable\\Inner\\", "x", "REG_SZ");
  vtShell.RegWrite(k + "StrayValue", "x", "REG_SZ");
  checkEqual(regsvr32(""), 0, "second registration");
  check(!regExists(k + "Stray"), "a subkey added below the class key is gone");
  check(!regExists(k + "Programmable\\Inner"), "a subkey added below Programmable is gone");
  checkEqual(regRead(k + "StrayValue"), null, "a value added to the class key is gone");

  var expected = [
    [k, "Vartok Class"],
    [k + "AppID", APPID],
    [k + "ProgID\\", "Vartok.Vartok.1"],
    [k + "VersionIndependentProgID\\", "Vartok.Vartok"],
    [k + "InprocServer32\\", vt.dll],
    [k + "InprocServer32\\ThreadingModel", "Apartment"],
    [k + "TypeLib\\", LIBID],
    ["HKCR\\Vartok.Vartok\\", "Vartok Class"],
    ["HKCR\\Vartok.Vartok\\CLSID\\", CLSID],
    ["HKCR\\Vartok.Vartok\\CurVer\\", "Vartok.Vartok.1"],
    ["HKCR\\Vartok.Vartok.1\\", "Vartok Class"],
    ["HKCR\\Vartok.Vartok.1\\CLSID\\", CLSID],
    ["HKCR\\AppID\\" + APPID + "\\", "ArdelCom"],
    ["HKCR\\AppID\\Vartok.dll\\AppID", APPID]
  ];
  for (var i = 0; i < expected.length; i++) checkEqual(regRead(expected[i][0]), expected[i][1], expected[i][0]);
  check(regExists(k + "Programmable"), "Programmable");
  check(!regExists(k + "Implemented Categories"), "no component categories");
  check(regExists("HKCR\\TypeLib\\" + LIBID + "\\1.0"), "type library registered");
  checkEqual(createVartok().Version, "1.0.0.12", "the object works after registering twice");
}
