// Both ProgIDs create the control, and IDispatch answers from the type library.
function test() {
  var names = ["Vartok.Vartok", "Vartok.Vartok.1"];
  for (var i = 0; i < names.length; i++) {
    var o = null;
    try {
      o = new ActiveXObject(names[i]);
    } catch (e) {
      fail(names[i] + ": not created: " + e.number + " " + e.description);
      continue;
    }
    checkEqual(typeof o.errorNo, "number", names[i] + ": errorNo");
  }
  checkThrows(function () { return new ActiveXObject("Vartok.Vartok.2"); }, undefined, undefined, "an unregistered ProgID");
}
