#!/usr/bin/python3
"""How long a page waits for its first answer through the extension and the
host: the first page after the browser starts (the host is started for it),
and each new frame of a page that is already served. A measurement, not a
test.

  bench/browser_first_answer.py [--browser chromium|firefox] [--starts 5] [--frames 20]
                                [--build build/linux] [--extension DIR]

Each start is a fresh browser with the browser tests' set-up (own profile,
HOME, .reg file, software-key store, loopback page server) in a folder under
BUILD that is removed after. Times are measured in the page
(performance.now()) from the start of Vartok.connect() to getMediaID's
answer; "from launch" is from starting the browser's process to that answer,
seen from outside. --build and --extension may name an older build and its
extension folder, to compare.
"""
import argparse
import os
import statistics
import sys
import time

from browser_bench import bt, close, fixture_args, root, start

FIRST = """
  const t0 = performance.now();
  const vt = await Vartok.connect({timeout: 10000});
  const id = await vt.getMediaID(%s);
  return {ms: performance.now() - t0, id};
"""


def p90(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]


def line(what, values):
    return "%-44s %8.1f ms  [p90 %8.1f]  over %d" % (what, statistics.median(values), p90(values), len(values))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--browser", choices=["chromium", "firefox"], default="chromium")
    ap.add_argument("--starts", type=int, default=5)
    ap.add_argument("--frames", type=int, default=20)
    ap.add_argument("--build", default=os.path.join(root, "build", "linux"))
    ap.add_argument("--extension", default=None, help="default: BUILD/extension/unpacked, as the browser tests load it")
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    a.extension = a.extension or os.path.join(build, "extension", "unpacked")
    args = fixture_args(a.browser, build, "bench-first-answer")
    first, launch, frames = [], [], []
    for _ in range(a.starts):
        fx = bt.Fixture(args)
        browser = None
        try:
            started = time.monotonic()
            browser = start(fx, os.path.abspath(a.extension))
            page = browser.open(fx.server.url("/examples/enrol.html"))
            r = page.run(FIRST % bt.json.dumps(bt.KEY_TYPE))
            launch.append((time.monotonic() - started) * 1000)
            if r.get("id") != bt.KEY_ID:
                sys.exit("the first answer is not the key's media ID: %r" % r)
            first.append(r["ms"])
            for _ in range(a.frames):
                f = bt.in_frame(page, fx.server.url("/tests/runner.html"), FIRST % bt.json.dumps(bt.KEY_TYPE))
                if not isinstance(f, dict) or f.get("id") != bt.KEY_ID:
                    sys.exit("a frame's first answer is not the key's media ID: %r" % f)
                frames.append(f["ms"])
            page.close()
        finally:
            close(fx, browser)
    print("%s, extension %s, host %s" % (a.browser, os.path.abspath(a.extension), os.path.join(build, "bin")))
    print(line("first answer of the first page (in the page)", first))
    print(line("first answer of the first page (from launch)", launch))
    print(line("first answer of a new frame (in the frame)", frames))


if __name__ == "__main__":
    main()
