// Version is the DLL's own FileVersion and leaves errorNo alone.
function test() {
  var o = createVartok();
  setKeyType("KeyAA01", { TEVHardCtrlPath: modulePath("idkey") });
  try { o.GetIDValue("01", "RET:-200"); } catch (e) {}
  checkEqual(o.Version, "1.0.0.12", "Version");
  checkEqual(o.errorNo, -200, "errorNo after Version");
  checkEqual(o.Version, o.Version, "read again");
}
