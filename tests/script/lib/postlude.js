// Runs the test's function test() and quits with the code the runner
// expects (100) only when nothing failed; a crash of the host exits 0.
try {
  test();
} catch (e) {
  fail("uncaught error " + e.number + ": " + e.description);
}
WScript.Quit(vtFailures == 0 ? 100 : 1);
