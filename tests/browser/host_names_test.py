#!/usr/bin/env python3
"""The browsers' own answers for the host-name table that the control's
UTS-46 mapping is checked against (tests/core/host_names.json): each input
goes through `new URL("https://" + input).hostname` in headless Chromium and
Firefox ESR, and must give what the table's column for that browser says
(null: the browser refuses the URL). The control's side of the same table is
checked natively and under Wine by the unit tests (HostNames.*).

    host_names_test.py --browser chromium|firefox --table host_names.json --work DIR
    host_names_test.py --browser chromium --table host_names.json --work DIR --print

--print writes the browser's answers as a table instead of checking them.
Ends with "N passed, N failed"; each mismatch is a [FAIL] line.
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import bidi  # noqa: E402

SCRIPT = ("JSON.stringify(%s.map(h => { try { return new URL('https://' + h).hostname; }"
          " catch (e) { return null; } }))")


def wait_for(path, read, proc, what, timeout=60):
    deadline = time.monotonic() + timeout
    while True:
        if proc.poll() is not None:
            raise SystemExit("[FAIL] %s exited at start" % what)
        if time.monotonic() > deadline:
            raise SystemExit("[FAIL] %s gave no debugging port" % what)
        try:
            with open(path) as f:
                value = read(f)
            if value:
                return value
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(0.05)


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def chromium_answers(inputs, work, log):
    profile = os.path.join(work, "chromium")
    proc = subprocess.Popen(
        ["/usr/lib/chromium/chromium", "--headless=new", "--no-sandbox", "--user-data-dir=" + profile,
         "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--proxy-server=http://127.0.0.1:9",
         "--remote-debugging-port=0", "about:blank"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    try:
        lines = wait_for(os.path.join(profile, "DevToolsActivePort"),
                         lambda f: (lambda l: l if len(l) >= 2 and l[1] else None)(f.read().split("\n")),
                         proc, "chromium")
        client = cdp.Cdp("ws://127.0.0.1:%s%s" % (lines[0], lines[1]))
        try:
            page = cdp.Page(client, "about:blank")
            return json.loads(page.evaluate(SCRIPT % json.dumps(inputs)))
        finally:
            client.close()
    finally:
        stop(proc)


def firefox_answers(inputs, work, log):
    profile = os.path.join(work, "firefox")
    os.makedirs(profile)
    with open(os.path.join(profile, "user.js"), "w") as f:
        for k, v in {"network.proxy.type": 1, "network.proxy.http": "127.0.0.1", "network.proxy.http_port": 9,
                     "app.update.enabled": False, "datareporting.policy.dataSubmissionEnabled": False,
                     "browser.shell.checkDefaultBrowser": False}.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)))
    proc = subprocess.Popen(
        ["/usr/bin/firefox-esr", "-headless", "-no-remote", "-profile", profile, "--remote-debugging-port", "0",
         "about:blank"],
        stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
        env=dict(os.environ, HOME=work))
    try:
        port = wait_for(os.path.join(profile, "WebDriverBiDiServer.json"), lambda f: json.load(f)["ws_port"],
                        proc, "firefox")
        client = bidi.Bidi("ws://127.0.0.1:%d/session" % port)
        try:
            client.call("session.new", {"capabilities": {}})
            context = client.call("browsingContext.create", {"type": "tab"})["context"]
            r = client.call("script.evaluate", {"expression": SCRIPT % json.dumps(inputs),
                                                "target": {"context": context}, "awaitPromise": False})
            if r.get("type") != "success":
                raise SystemExit("[FAIL] the script failed in firefox: %s" % json.dumps(r)[:500])
            return json.loads(r["result"]["value"])
        finally:
            try:
                client.call("session.end", {}, timeout=10)
            except Exception:
                pass
            client.close()
    finally:
        stop(proc)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--browser", choices=["chromium", "firefox"], required=True)
    ap.add_argument("--table", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--print", action="store_true")
    args = ap.parse_args()
    with open(args.table, encoding="utf-8") as f:
        table = json.load(f)["cases"]
    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="host-names-%s-" % args.browser, dir=args.work)
    try:
        with open(os.path.join(work, "browser.log"), "w") as log:
            answers = (chromium_answers if args.browser == "chromium" else firefox_answers)(
                [c["input"] for c in table], work, log)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.print:
        for c, a in zip(table, answers):
            print(json.dumps({"input": c["input"], args.browser: a}, ensure_ascii=True))
        return 0
    passed = failed = 0
    for c, a in zip(table, answers):
        if a == c[args.browser]:
            passed += 1
        else:
            failed += 1
            print("[FAIL] %s: %s answers %s, the table says %s" % (json.dumps(c["input"]), args.browser,
                                                                 json.dumps(a), json.dumps(c[args.browser])))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
