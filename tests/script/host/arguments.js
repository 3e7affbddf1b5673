// The dispatch layer checks arguments against the type library before the
// control runs: a missing argument and one of the wrong type are refused.
var DISP_E_BADPARAMCOUNT = -2147352562;  // 0x8002000E
var DISP_E_TYPEMISMATCH = -2147352571;   // 0x80020005
function test() {
  setKeyType("KeyAA01", { TEVHardCtrlPath: modulePath("idkey") });
  var o = createVartok();
  try { o.GetIDValue("01", "RET:-200"); } catch (e) {}
  checkThrows(function () { o.GetIDValue("01"); }, DISP_E_BADPARAMCOUNT, undefined, "one argument missing");
  checkThrows(function () { o.GetIDValue(); }, DISP_E_BADPARAMCOUNT, undefined, "both arguments missing");
  checkThrows(function () { o.GetIDValue("01", o); }, DISP_E_TYPEMISMATCH, undefined, "an object for a BSTR");
  checkEqual(o.errorNo, -200, "errorNo untouched by refused calls");
  // Numbers are converted to BSTR by the dispatch layer: type "1" is "1".
  checkThrows(function () { o.GetIDValue(1, "SN-1"); }, -10002, "Other error.", "a number for the type code");
  checkThrows(function () { o.NoSuchMember(); }, undefined, undefined, "an unknown member");
}
