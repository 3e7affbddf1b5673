#!/usr/bin/env python3
"""vartok-modcheck as a vendor runs it: on the broken-module table (faults)
and on the sample module and our own modules (ours). Each case prints
[PASS] or [FAIL] with what differed; the exit status is 1 when any failed.
After --runner comes the runner of a Windows build (scripts/wine-run.sh ARCH)."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

failures = 0
P11_KEY = r"HKLM\SOFTWARE\Orvane\VtP11Key"


def report(ok, case, detail=""):
    global failures
    print(f"[{'PASS' if ok else 'FAIL'}] {case}" + (f": {detail}" if detail and not ok else ""))
    if not ok:
        failures += 1


def native_path(args, path):
    # A Windows build reads this machine's files through Wine's Z: drive.
    return "Z:" + path if args.arch != "linux" else path


def run_tool(args, module, work, extra=(), env=None):
    """Runs the tool; returns (exit status, text lines, JSON report or None)."""
    out = os.path.join(work, "report.json")
    if os.path.exists(out):
        os.remove(out)
    cmd = list(args.runner) + [args.tool, "--json", native_path(args, out), *extra, native_path(args, module)]
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                       timeout=500, env=env)
    lines = [l for l in p.stdout.splitlines() if l.strip()]
    data = None
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            data = json.load(f)
    return p.returncode, lines, data, p.stderr


def check_report(args, case, schema, status, lines, data, stderr):
    """What every run must give: the JSON valid and agreeing with the text,
    the summary last."""
    if data is None:
        report(False, case, f"no JSON report (exit {status}; stderr: {stderr.strip()[-300:]})")
        return False
    try:
        jsonschema.validate(data, schema)
    except jsonschema.ValidationError as e:
        report(False, case, f"JSON report not valid: {e.message}")
        return False
    passed = sum(c["status"] == "pass" for c in data["checks"])
    failed = sum(c["status"] == "fail" for c in data["checks"])
    if (passed, failed) != (data["passed"], data["failed"]):
        report(False, case, f"JSON counts {data['passed']}/{data['failed']} but its checks say {passed}/{failed}")
        return False
    if not lines or not lines[-1].startswith(f"vartok-modcheck: {passed} passed, {failed} failed"):
        report(False, case, f"last line is not the summary: {lines[-1:]!r}")
        return False
    if len(lines) != len(data["checks"]) + 1:
        report(False, case, f"{len(lines) - 1} text lines for {len(data['checks'])} checks")
        return False
    return True


def failing(data):
    return [(c["id"], c["export"], c["evidence"]) for c in data["checks"] if c["status"] == "fail"]


def faults(args, schema):
    rows = []
    with open(args.table, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                fault, check, export, where = line.split()
                if where in ("all", args.arch):
                    rows.append((fault, check, export))
    baseline = None  # the checks of the "none" row
    for fault, check, export in rows:
        case = f"{args.arch} {fault}: " + ("passes every check" if check == "-" else f"caught by {check} of {export}")
        module = os.path.join(args.modules, fault + args.suffix)
        work = tempfile.mkdtemp(prefix=f"modcheck-{fault}-", dir=args.work)
        extra = ["--timeout", "5", "--loads", "300", "--threads", "4"]
        status, lines, data, stderr = run_tool(args, module, work, extra)
        shutil.rmtree(work, ignore_errors=True)
        if not check_report(args, case, schema, status, lines, data, stderr):
            continue
        bad = failing(data)
        checks = check.split("|")
        want_status = 0 if check == "-" else 2 if checks[0] == "exports" else 1
        ran = [(c["id"], c["export"]) for c in data["checks"]]
        if fault == "none":
            baseline = ran
        if status != want_status:
            report(False, case, f"exit status {status}, expected {want_status}; failures {bad}")
        elif check == "-":
            if bad:
                report(False, case, f"failures {bad}")
            elif ran != baseline:
                report(False, case, f"checks differ from the none row's: {sorted(set(ran) ^ set(baseline or []))}")
            else:
                report(True, case)
        elif not any(i in checks and e == export for i, e, _ in bad):
            report(False, case, f"{check} of {export} did not fail; failures {bad}")
        elif any(e != export for _, e, _ in bad):
            report(False, case, f"failures beside {export}'s: {[b for b in bad if b[1] != export]}")
        elif fault in ("crash", "hang") and not any(c["id"] == "loadfree" for c in data["checks"]):
            # The tool went on past the export that crashed or hung.
            report(False, case, "the checks after the crash or hang did not run")
        else:
            evidence = next(ev for i, e, ev in bad if i in checks and e == export)
            report(True, case)
            print(f"    evidence: {evidence}")


def statuses(args, schema):
    """Exit status 2 when the module cannot be loaded, and for a usage error."""
    work = tempfile.mkdtemp(prefix="modcheck-load-", dir=args.work)
    try:
        for name, module in [("a file that is no module", args.table),
                             ("a module that is not there", os.path.join(work, "missing" + args.suffix))]:
            case = f"{args.arch} {name}: exit status 2, reported as load"
            status, lines, data, stderr = run_tool(args, module, work)
            if not check_report(args, case, schema, status, lines, data, stderr):
                continue
            bad = failing(data)
            report(status == 2 and [b[0] for b in bad] == ["load"], case, f"exit status {status}; failures {bad}")
        p = subprocess.run(list(args.runner) + [args.tool, "--threads", "0", "x"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
        report(p.returncode == 2 and b"usage" in p.stderr, f"{args.arch} usage error: exit status 2",
               f"exit status {p.returncode}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def ours(args, schema):
    base = tempfile.mkdtemp(prefix="modcheck-ours-", dir=args.work)
    cleanups = []
    try:
        cases = [("sample module", args.sample, None, [])]
        # The software key with a store of its own holding one key.
        store = os.path.join(base, "softkey-store")
        os.makedirs(store)
        env = dict(os.environ, VARTOK_SOFTKEY_STORE=native_path(args, store), VARTOK_SOFTKEY_PIN="12345678")
        admin = list(args.runner) + [args.softkey_admin, "--store", native_path(args, store), "plug", "MODCHECK01"]
        subprocess.run(admin, check=True, stdout=subprocess.DEVNULL, env=env, timeout=120)
        cases.append(("software key", args.softkey, env, ["--request", "CN=modcheck;KEY=EC256"]))
        if args.arch == "linux" and shutil.which("softhsm2-util"):
            # The PKCS#11 key over a SoftHSM2 token of its own.
            tokens = os.path.join(base, "tokens")
            os.makedirs(tokens)
            conf = os.path.join(base, "softhsm2.conf")
            with open(conf, "w") as f:
                f.write(f"directories.tokendir = {tokens}\nobjectstore.backend = file\nlog.level = ERROR\n")
            p11conf = os.path.join(base, "p11key.conf")
            with open(p11conf, "w") as f:
                f.write("Library = /usr/lib/softhsm/libsofthsm2.so\n")
            penv = dict(os.environ, SOFTHSM2_CONF=conf, VARTOK_P11_CONF=p11conf, VARTOK_P11_PIN="12345678",
                        VARTOK_P11_SO_PIN="87654321")
            subprocess.run(["softhsm2-util", "--init-token", "--free", "--label", "modcheck", "--so-pin", "87654321",
                            "--pin", "12345678"], check=True, stdout=subprocess.DEVNULL, env=penv, timeout=120)
            cases.append(("PKCS#11 key on SoftHSM2", args.p11key, penv, ["--request", "CN=modcheck;KEY=EC256"]))
        if args.arch != "linux" and args.fakep11:
            # The PKCS#11 key over fakep11 (no SoftHSM2 for Windows), named in
            # the registry view of the module's architecture for this run.
            view = "/reg:32" if args.arch == "win32" else "/reg:64"
            reg = list(args.runner) + ["reg"]
            subprocess.run(reg + ["add", P11_KEY, "/v", "Library", "/t", "REG_SZ", "/d", native_path(args, args.fakep11),
                                  "/f", view], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
            cleanups.append(reg + ["delete", P11_KEY, "/v", "Library", "/f", view])
            penv = dict(os.environ, VARTOK_P11_PIN="1234", VARTOK_P11_SO_PIN="12345678")
            cases.append(("PKCS#11 key on fakep11", args.p11key, penv, ["--request", "CN=modcheck;KEY=EC256"]))
        for name, module, env, extra in cases:
            case = f"{args.arch} {name} passes every check"
            work = tempfile.mkdtemp(prefix="run-", dir=base)
            status, lines, data, stderr = run_tool(args, module, work, extra + ["--loads", str(args.loads)], env)
            if not check_report(args, case, schema, status, lines, data, stderr):
                continue
            bad = failing(data)
            ran = sum(c["status"] == "pass" and c["id"] not in ("guard", "crash", "hang", "timing") for c in data["checks"])
            if status != 0 or bad:
                report(False, case, f"exit status {status}; failures {bad}")
            else:
                report(True, case)
                print(f"    {lines[-1]} ({ran} checks of answers)")
    finally:
        for c in cleanups:
            subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        shutil.rmtree(base, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["faults", "ours"])
    p.add_argument("--tool", required=True)
    p.add_argument("--arch", required=True)
    p.add_argument("--schema", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--table")
    p.add_argument("--modules")
    p.add_argument("--suffix")
    p.add_argument("--sample")
    p.add_argument("--softkey")
    p.add_argument("--softkey-admin")
    p.add_argument("--p11key")
    p.add_argument("--fakep11")
    p.add_argument("--loads", type=int, default=1000)
    p.add_argument("--runner", nargs=argparse.REMAINDER, default=[])
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    with open(args.schema, encoding="utf-8") as f:
        schema = json.load(f)
    if args.mode == "faults":
        faults(args, schema)
        statuses(args, schema)
    else:
        ours(args, schema)
    print(f"{'[FAIL]' if failures else 'all passed'}: {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
