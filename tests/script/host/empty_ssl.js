// EmptySSL with the system's own Schannel and WinINet: it never raises and
// never takes the host down; errorNo and longEmptyRet agree. (Which of the
// two outcomes Wine gives depends on its stubs: IncrementUrlCacheHeaderData
// returns FALSE there.)
function test() {
  var o = createVartok();
  var urls = ["https://bank.example/tev", ""];
  for (var i = 0; i < urls.length; i++) {
    var r;
    try {
      r = o.EmptySSL(urls[i]);
    } catch (e) {
      fail("EmptySSL raised " + e.number + " " + e.description);
      continue;
    }
    var err = o.errorNo;
    check(err == 0 || err == -1204, "errorNo " + err);
    checkEqual(r, err == 0 ? 1 : 0, "longEmptyRet for errorNo " + err);
  }
  say("EmptySSL: errorNo " + o.errorNo);
}
