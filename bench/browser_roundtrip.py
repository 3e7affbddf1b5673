#!/usr/bin/python3
"""Round-trip time of one member call from a page through the extension and
the host, measured in the page (performance.now()): median and p90 of N calls
after a few warm-up calls. A measurement, not a test.

  bench/browser_roundtrip.py [--browser chromium|firefox] [--calls 100]
                                  [--member getMediaID] [--build build/linux]

Uses the browser tests' set-up (own profile, HOME, .reg file, software-key
store, loopback page server) in a folder under BUILD that is removed after.
"""
import argparse
import json
import os
import sys

from browser_bench import bt, close, fixture_args, root, start

MEASURE = """
  const vt = await Vartok.connect();
  const args = %s;
  for (let i = 0; i < 5; i++) await vt[%s](...args);
  const t = [];
  for (let i = 0; i < %d; i++) {
    const start = performance.now();
    await vt[%s](...args);
    t.push(performance.now() - start);
  }
  return t;
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--browser", choices=["chromium", "firefox"], default="chromium")
    ap.add_argument("--calls", type=int, default=100)
    ap.add_argument("--member", default="getMediaID")
    ap.add_argument("--build", default=os.path.join(root, "build", "linux"))
    a = ap.parse_args()
    member_args = {"getMediaID": [bt.KEY_TYPE], "Version": [], "errorNo": [], "GetIDValue": [bt.KEY_TYPE, bt.KEY_ID]}
    if a.member not in member_args:
        sys.exit("members measured: %s" % ", ".join(member_args))
    args = fixture_args(a.browser, a.build, "bench-browser")
    fx = bt.Fixture(args)
    browser = None
    try:
        # The build's extension folder, signed with the build's key, as the browser tests load it.
        extension = os.path.join(args.build, "extension", "unpacked")
        browser = start(fx, extension)
        page = browser.open(fx.server.url("/examples/enrol.html"))
        t = sorted(page.run(MEASURE % (json.dumps(member_args[a.member]), json.dumps(a.member), a.calls,
                                       json.dumps(a.member))))
        page.close()
    finally:
        close(fx, browser)
    pick = lambda q: t[min(len(t) - 1, int(q * len(t)))]  # noqa: E731
    print("%s, %s from a page, %d calls: median %.2f ms, p90 %.2f ms, min %.2f ms, max %.2f ms"
          % (a.browser, a.member, len(t), pick(0.5), pick(0.9), t[0], t[-1]))
    # For scripts/bench.sh's report.
    print("vt-bench " + json.dumps({"browser": a.browser, "member": a.member, "calls": len(t),
                                    "median_ms": pick(0.5), "p10_ms": pick(0.1), "p90_ms": pick(0.9)}))


if __name__ == "__main__":
    main()
