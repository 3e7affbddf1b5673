#!/usr/bin/env python3
"""The real vartok-host over pipes, as a browser runs it: one process per
connection, wire messages in and out, with the software key module configured.

    host_over_pipes.py native BUILD_DIR WORK_DIR
    host_over_pipes.py win32|win64 BUILD_DIR WORK_DIR

native runs build/bin/vartok-host with a .reg file of its own for the key
type (VARTOK_CONFIG) and one for the policy as the machine's file
(VARTOK_MACHINE_CONFIG: written by this test, running as root, 0644 in a
folder of its own, as /etc/vartok/vartok.reg must be);
win32/win64 run vartok-host.exe under Wine against the prefix's registry (the
key type is written there and removed again). The key type names the software
key where an installation puts it (natively the folder named in
BUILD_DIR/installed-modules-dir, under Wine C:\\Program Files\\Vartok\\ARCH),
never the build tree: the control reads module paths of at most 127
characters, and the build tree may lie deeper. Each check prints its name;
a failed one prints what it got. Exit 0 only when every check passed.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys

mode, build, work = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
wine = mode != "native"
failures = 0
TIMEOUT = 180
KEY = "SK-PIPE-" + mode
PIN = "246810"
ORIGIN = "https://bank.example"
OTHER_ORIGIN = "https://shop.example"  # allowed too, natively: a second site in one host process
POLICY_KEY = "HKLM\\SOFTWARE\\Orvane\\VartokPolicy"
NOT_ALLOWED = "The page is not allowed to use this control."


def check(ok, what, got=None):
    global failures
    if ok:
        print("  [ ok ] " + what)
    else:
        failures += 1
        print("  [FAIL] " + what + ("" if got is None else ": got " + repr(got)[:400]))


def winpath(p):
    return "Z:" + p.replace("/", "\\")


def program(name):  # a program of the build, as a command line
    if not wine:
        return [name]
    return ["bash", os.path.join(repo, "scripts", "wine-run.sh"), mode, winpath(name)]


def run(cmd, data=b"", env=None):
    p = subprocess.run(cmd, input=data, capture_output=True, env=env, timeout=TIMEOUT)
    return p.returncode, p.stdout, p.stderr


def reg(*args):  # reg.exe of this architecture, in its registry view
    sysdir = "C:\\windows\\syswow64" if mode == "win32" else "C:\\windows\\system32"
    return run(program_raw(sysdir + "\\reg.exe") + list(args))


def program_raw(winname):
    return ["bash", os.path.join(repo, "scripts", "wine-run.sh"), mode, winname]


def wire(body):
    if not isinstance(body, bytes):
        body = json.dumps(body).encode()
    return struct.pack("=I", len(body)) + body


def answers(out):
    got, i = [], 0
    while i + 4 <= len(out):
        (n,) = struct.unpack("=I", out[i:i + 4])
        got.append(json.loads(out[i + 4:i + 4 + n].decode("utf-8")))
        i += 4 + n
    return got, i == len(out)


def req(i, member, args, origin=ORIGIN, top=ORIGIN):
    r = {"id": i, "member": member, "args": args}
    if origin is not None:
        r["origin"] = origin
    if top is not None:
        r["topOrigin"] = top
    return r


def padded(text, length):  # a JSON text of exactly `length` bytes
    b = text.encode()
    assert len(b) <= length
    return b + b" " * (length - len(b))


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
env = dict(os.environ)
env["VARTOK_SOFTKEY_STORE"] = winpath(work + "/store") if wine else work + "/store"
env.pop("VARTOK_SOFTKEY_PIN", None)
# Nobody answers a question here, and the person's answers are the test's own.
env["VARTOK_CONSENT_DIALOG"] = "off"
env["HOME"] = work + "/home"
env.pop("XDG_CONFIG_HOME", None)
bindir = os.path.join(build, "bin")
moddir = os.path.join(build, "modules")
if wine:
    host = program(os.path.join(bindir, "vartok-host.exe"))
    admin = program(os.path.join(moddir, "softkey-admin.exe"))
    module = "C:\\Program Files\\Vartok\\%s\\VtSoftKey.dll" % mode
    keypath = "HKLM\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07"
    reg("delete", "HKLM\\SOFTWARE\\Orvane\\CertDllConfig", "/f")
    for name in ("TEVHardCtrlPath", "TEVSoftCtrlPath"):
        rc, _, err = reg("add", keypath, "/v", name, "/t", "REG_SZ", "/d", module, "/f")
        check(rc == 0, "key type 07 in the registry (" + name + ")", err)
    rc, _, err = reg("add", POLICY_KEY, "/v", "AllowedOrigins", "/t", "REG_MULTI_SZ", "/d", ORIGIN, "/f")
    check(rc == 0, "the origin policy in the registry", err)
else:
    host = [os.path.join(bindir, "vartok-host")]
    admin = [os.path.join(moddir, "softkey-admin")]
    config = os.path.join(work, "vartok.reg")
    no_policy = os.path.join(work, "no-policy.reg")
    with open(os.path.join(build, "installed-modules-dir")) as f:
        installed = f.readline().rstrip("\n")
    key_type = ("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07]\n"
                "\"TEVHardCtrlPath\"=\"%s\"\n\"TEVSoftCtrlPath\"=\"%s\"\n\"TEVCtrlEdition\"=\"1.0\"\n"
                % ((os.path.join(installed, "VtSoftKey.so"),) * 2))
    # The policy as regedit writes a REG_MULTI_SZ: UTF-16LE strings, each
    # ended by a NUL, and one NUL more.
    def policy_section(*origins):
        multi = ("".join(o + "\0" for o in origins) + "\0").encode("utf-16-le")
        return ("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\n\"AllowedOrigins\"=hex(7):"
                + ",".join("%02x" % b for b in multi) + "\n")
    machine_dir = os.path.join(work, "machine")
    os.makedirs(machine_dir, exist_ok=True)
    os.chmod(machine_dir, 0o755)
    machine = os.path.join(machine_dir, "vartok.reg")
    with open(machine, "w") as f:
        f.write("Windows Registry Editor Version 5.00\n" + policy_section(ORIGIN, OTHER_ORIGIN))
    os.chmod(machine, 0o644)
    # The user's own file allows another origin: no policy of its own, and
    # none in place of the machine's.
    with open(config, "w") as f:
        f.write(key_type + policy_section("https://evil.example"))
    with open(no_policy, "w") as f:
        f.write(key_type)
    env["VARTOK_CONFIG"] = config
    env["VARTOK_MACHINE_CONFIG"] = machine
rc, _, err = run(admin + ["plug", KEY], env=env)
check(rc == 0, "softkey-admin plug " + KEY, err)

# The browser's argument: the calling extension's origin.
# The build's extension ID, the one its host allows.
with open(os.path.join(build, "generated", "extension_chromium_id.h")) as f:
    chromium_id = re.search(r'kChromiumExtensionId = "([a-p]{32})"', f.read()).group(1)
host_cmd = host + ["chrome-extension://%s/" % chromium_id]

print("one connection: members, statuses, wire message sizes")
big_pkcs7 = "A" * 70000
msgs = [
    wire(req(1, "Version", [])),
    wire(req(2, "getMediaID", ["07"])),
    wire(req(3, "GetIDValue", ["05", "SN-1"])),
    wire(req(4, "errorNo", [])),
    wire(req(5, "initCard", [PIN, "07"])),
    wire(req(6, "CreatePKCS10", ["CN=Pipe User;KEY=EC256", "07", KEY])),
    wire(req(7, "Version", [], origin=None)),
    # Length prefixes whose bytes are LF, CR and Ctrl-Z (end of file in text mode).
    wire(padded('{"id": 10}', 0x0A)),
    wire(padded('{"id": 13}', 0x0D)),
    wire(padded('{"id": 26}', 0x1A)),
    wire(padded(json.dumps(req(266, "errorNo", [])), 0x10A)),
    wire(padded(json.dumps(req(269, "errorNo", [])), 0x10D)),
    wire(padded(json.dumps(req(282, "errorNo", [])), 0x11A)),
    wire(req(70, "WritePKCS7", [big_pkcs7, "07", KEY])),
    wire(padded(json.dumps(req(99, "Version", [])), 1024 * 1024 + 1)),
    wire(req(100, "Version", [])),
]
rc, out, err = run(host_cmd, b"".join(msgs), env)
got, whole = answers(out)
check(rc == 0 and whole, "the host ends with 0 at the end of input, every answer whole", (rc, err))
by_id = {a.get("id"): a for a in got}
check([a.get("id") for a in got] == [1, 2, 3, 4, 5, 6, 7, 10, 13, 26, 266, 269, 282, 70, 99, 100],
      "one answer per request, in order", [a.get("id") for a in got])
a = by_id.get(1, {})
check(a.get("ok") is True and a.get("value") == "1.0.0.12" and a.get("errorNo") == 0, "Version", a)
a = by_id.get(2, {})
check(a.get("ok") is True and KEY in a.get("value", "").split("|") and a.get("errorNo") == 0, "getMediaID 07", a)
a = by_id.get(3, {})
check(a.get("ok") is False and a.get("error") == {"number": -10002, "message": "Other error."}
      and a.get("errorNo") == -10002, "GetIDValue of an unconfigured type: -10002", a)
a = by_id.get(4, {})
check(a.get("ok") is True and a.get("value") == -10002, "errorNo keeps the last status", a)
a = by_id.get(5, {})
check(a.get("ok") is True and a.get("value") is None and a.get("errorNo") == 0, "initCard", a)
a = by_id.get(6, {})
check(a.get("ok") is True and str(a.get("value", "")).startswith("-----BEGIN") and a.get("errorNo") == 0,
      "CreatePKCS10 with the PIN the connection cached", a)
a = by_id.get(7, {})
check(a.get("ok") is False and a.get("error", {}).get("number") == -10006 and a.get("errorNo") == -10006,
      "a request without an origin: -10006", a)
for i in (10, 13, 26):
    a = by_id.get(i, {})
    check(a.get("error", {}).get("number") == -10006, "a %d-byte request is read whole" % i, a)
for i in (266, 269, 282):
    a = by_id.get(i, {})
    check(a.get("ok") is True and a.get("value") == -10006, "a %d-byte request is read whole" % i, a)
a = by_id.get(70, {})
check("ok" in a and a.get("errorNo") != 0, "WritePKCS7 with a 70,000-character text is answered", a)
a = by_id.get(99, {})
check(a.get("error", {}).get("number") == -2147024809 and "1 MiB" in a.get("error", {}).get("message", ""),
      "a request of 1 MiB + 1 is refused by its id", a)
a = by_id.get(100, {})
check(a.get("value") == "1.0.0.12", "the request after it is read from the right place", a)

print("the origin policy")
refused = [("another site", "https://evil.example", ORIGIN),
           ("a suffix of the allowed site", "https://bank.example.evil.example", ORIGIN),
           ("an opaque origin", "null", ORIGIN),
           # Only serialised origins: never cut down to one.
           ("a path", ORIGIN + "/enrol", ORIGIN), ("a query", ORIGIN + "?a=1", ORIGIN),
           ("a fragment", ORIGIN + "#x", ORIGIN), ("another spelling", "HTTPS://BANK.example:443", ORIGIN),
           # An allowed frame in a page of another site.
           ("a refused top-level page", ORIGIN, "https://evil.example"),
           ("a top-level origin with a path", ORIGIN, ORIGIN + "/x"), ("no top-level origin", ORIGIN, None)]
members = [("getMediaID", ["07"]), ("Version", []), ("errorNo", [])]
rc, out, err = run(host_cmd, b"".join(wire(req(i, *members[i % 3], origin=o, top=t))
                                      for i, (_, o, t) in enumerate(refused))
                   + wire(req(99, "getMediaID", ["07"])), env)
got, _ = answers(out)
check(len(got) == len(refused) + 1, "one answer per request", got)
for (what, _, _), a in zip(refused, got):
    check(a.get("error") == {"number": -10006, "message": NOT_ALLOWED} and a.get("errorNo") == -10006,
          what + ": -10006", a)
check(got[-1:] and got[-1].get("ok") is True and KEY in got[-1].get("value", ""), "the allowed origin", got[-1:])
if wine:
    reg("delete", POLICY_KEY, "/f")
    policy_env = env
else:
    policy_env = dict(env, VARTOK_CONFIG=config, VARTOK_MACHINE_CONFIG=os.path.join(work, "no-machine.reg"))
rc, out, err = run(host_cmd, wire(req(1, "Version", [])), policy_env)
got, _ = answers(out)
message = got[0].get("error", {}).get("message", "") if got else ""
check(len(got) == 1 and got[0].get("error", {}).get("number") == -10006 and message.startswith(NOT_ALLOWED)
      and "AllowedOrigins" in message and "HKLM\\SOFTWARE\\Orvane\\VartokPolicy" in message,
      "no policy: no page is allowed, and the message says what to set", got)
if wine:
    rc, _, err = reg("add", POLICY_KEY, "/v", "AllowedOrigins", "/t", "REG_MULTI_SZ", "/d", ORIGIN, "/f")
    check(rc == 0, "the origin policy in the registry again", err)

print("a new connection is a new process")
rc, out, err = run(host_cmd, wire(req(1, "errorNo", [])), env)
got, _ = answers(out)
check(rc == 0 and len(got) == 1 and got[0].get("value") == 0, "errorNo starts at 0", (rc, got))

print("who starts the host")
for what, args in [("another Chromium extension", ["chrome-extension://abcdefghijklmnopabcdefghijklmnop/"]),
                   ("another Firefox add-on", ["/tmp/com.orvane.vartok.json", "evil@example.com"]),
                   ("no caller named", [])]:
    rc, out, err = run(host + args, wire(req(1, "Version", [])), env)
    check(rc == 1 and out == b"" and b"refused" in err and b"only the Vartok extension" in err,
          what + ": nothing answered, exit 1 and why on standard error", (rc, out, err))
rc, out, err = run(host + ["/tmp/com.orvane.vartok.json", "vartok@orvane.example"], wire(req(1, "Version", [])), env)
check(rc == 0 and answers(out)[0][:1] and answers(out)[0][0].get("ok") is True, "Firefox's arguments: served",
      (rc, err))

print("messages the host cannot answer end it")
for name, data in [("not an object", wire(b"[1, 2]")),
                   ("no id", wire(req(None, "Version", []))),
                   ("a length past the end of input", struct.pack("=I", 100) + b'{"id": 1'),
                   ("half a length", b"\x05\x00")]:
    rc, out, err = run(host_cmd, wire(req(1, "Version", [])) + data + wire(req(2, "Version", [])), env)
    got, _ = answers(out)
    check(rc == 1 and [a.get("id") for a in got] == [1], name + ": answers before it, then ends with 1", (rc, got))

if not wine:
    print("no PIN is left in the host")

    def memory_holding(pid, needles):
        """Which of `needles` are in the writable memory of process `pid`."""
        found = set()
        with open("/proc/%d/maps" % pid) as maps, open("/proc/%d/mem" % pid, "rb", 0) as mem:
            # (a parent may read its child's memory, whatever the user)
            for line in maps:
                fields = line.split()
                lo, hi = (int(x, 16) for x in fields[0].split("-"))
                # A sanitiser's shadow is reserved by the terabyte and holds no text.
                if not fields[1].startswith("rw") or hi - lo > 1 << 30:
                    continue
                try:
                    mem.seek(lo)
                    data = mem.read(hi - lo)
                except (OSError, ValueError, OverflowError):
                    continue  # a region the kernel does not let be read
                found.update(n for n in needles if n in data)
        return found

    secret = "Pn-" + os.urandom(6).hex()  # a key type nobody configured: no PIN cache keeps it
    p = subprocess.Popen(host_cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        got = []
        # The answer to a short request after it shows that the host is done
        # with the first, as between a page's calls.
        for request in (wire(req(1, "initCard", [secret, "99"])), wire(b'{"id": 2}')):
            p.stdin.write(request)
            p.stdin.flush()
            head = p.stdout.read(4)
            got.append(json.loads(p.stdout.read(struct.unpack("=I", head)[0]) if len(head) == 4 else b"{}"))
        left = memory_holding(p.pid, [secret.encode(), secret.encode("utf-16-le")])
    finally:
        p.stdin.close()
        p.wait(timeout=TIMEOUT)
        p.stdout.close()
        p.stderr.close()
    check([a.get("id") for a in got] == [1, 2] and got[0].get("errorNo") == -10002,
          "initCard of a type nobody configured: -10002, then the next request answered", got)
    check(not left, "after initCard, the PIN is nowhere in the host's memory",
          sorted(n.decode("latin-1") for n in left))

if not wine:
    print("one site's unlock serves only that site")
    # Two pages of two sites on one connection, as one browser's host serves
    # them. The PIN setting is the right PIN: only local code may take it, so
    # a site with no unlock of its own is asked, by a scripted pinentry that
    # cancels, and gets -200.
    pin_log = os.path.join(work, "pinentry.log")
    penv = dict(env, VARTOK_SOFTKEY_PIN=PIN, LANG="C.UTF-8", FAKE_PINENTRY_MODE="cancel", FAKE_PINENTRY_LOG=pin_log,
                VARTOK_PINENTRY=os.path.join(repo, "tests", "modules", "common", "fake_pinentry.sh"))
    for name in ("LC_ALL", "LC_MESSAGES", "DISPLAY"):
        penv.pop(name, None)

    def asked():
        """The descriptions of the PIN prompts put so far."""
        if not os.path.exists(pin_log):
            return []
        with open(pin_log) as f:
            return [line[len("SETDESC "):].rstrip("\n") for line in f if line.startswith("SETDESC ")]

    p = subprocess.Popen(host_cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=penv)
    steps = [  # (request, errorNo, prompts put by then, what)
        (req(1, "initCard", [PIN, "07"]), 0, 0, "initCard by " + ORIGIN + " unlocks the key for it"),
        (req(2, "CreatePKCS10", ["CN=Shop;KEY=EC256", "07", KEY], origin=OTHER_ORIGIN), -200, 1,
         "CreatePKCS10 by " + OTHER_ORIGIN + ": asked for its own PIN (cancelled), the setting not taken"),
        (req(3, "CreatePKCS10", ["CN=Bank;KEY=EC256", "07", KEY]), 0, 1,
         "CreatePKCS10 by " + ORIGIN + ": served by its unlock, nobody asked"),
        (req(4, "clearAllPinCache", []), 0, 1, "clearAllPinCache"),
        (req(5, "CreatePKCS10", ["CN=Bank;KEY=EC256", "07", KEY]), -200, 2,
         "CreatePKCS10 by " + ORIGIN + " after clearAllPinCache: asked again"),
    ]
    try:
        for request, want, prompts, what in steps:
            p.stdin.write(wire(request))
            p.stdin.flush()
            head = p.stdout.read(4)
            a = json.loads(p.stdout.read(struct.unpack("=I", head)[0]) if len(head) == 4 else b"{}")
            check(a.get("id") == request["id"] and a.get("errorNo") == want and len(asked()) == prompts, what,
                  (a, asked()))
    finally:
        p.stdin.close()
        p.wait(timeout=TIMEOUT)
        p.stdout.close()
        p.stderr.close()
    prompts = asked()
    check(len(prompts) == 2 and prompts[0].startswith("Site: " + OTHER_ORIGIN + "%0A")
          and prompts[1].startswith("Site: " + ORIGIN + "%0A") and all(KEY in d for d in prompts),
          "each prompt names the site that asks and the key", prompts)

if not wine:
    print("configuration")
    bad = os.path.join(work, "bad.reg")
    with open(bad, "w") as f:
        f.write("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane]\nnot a value\n")
    rc, out, err = run(host_cmd, wire(req(1, "Version", [])) + wire(req(2, "errorNo", [])),
                       dict(env, VARTOK_CONFIG=bad))
    got, _ = answers(out)
    check(len(got) == 2 and all(a.get("error", {}).get("number") == -2147023887 for a in got)
          and b"bad.reg" in err, "a malformed file: every request refused, the reason on standard error", (got, err))
    rc, out, err = run(host_cmd, wire(req(1, "getMediaID", ["07"])),
                       dict(env, VARTOK_CONFIG=os.path.join(work, "missing.reg"),
                            VARTOK_MACHINE_CONFIG=os.path.join(work, "missing.reg")))
    got, _ = answers(out)
    check(len(got) == 1 and got[0].get("error", {}).get("number") == -10006
          and "AllowedOrigins" in got[0].get("error", {}).get("message", ""),
          "a missing file: no key types and no policy, so no page is allowed", got)

    # Only a file that root wrote and only root may change is the machine's.
    for mode_bits, what in ((0o664, "group-writable"), (0o646, "writable by others")):
        os.chmod(machine, mode_bits)
        rc, out, err = run(host_cmd, wire(req(1, "getMediaID", ["07"])), env)
        got, _ = answers(out)
        check(len(got) == 1 and got[0].get("error", {}).get("number") == -2147023887
              and b"machine" in err and b"vartok.reg" in err,
              "a " + what + " machine file: every request refused, the reason on standard error", (got, err))
    os.chmod(machine, 0o644)
    link = os.path.join(work, "link.reg")
    if not os.path.lexists(link):
        os.symlink(machine, link)
    rc, out, err = run(host_cmd, wire(req(1, "getMediaID", ["07"])), dict(env, VARTOK_MACHINE_CONFIG=link))
    got, _ = answers(out)
    check(len(got) == 1 and got[0].get("error", {}).get("number") == -2147023887,
          "a link in place of the machine file: every request refused", got)

if not wine:
    print("one host follows a changed configuration")

    def exchange(p, request):
        p.stdin.write(wire(request))
        p.stdin.flush()
        head = p.stdout.read(4)
        return json.loads(p.stdout.read(struct.unpack("=I", head)[0])) if len(head) == 4 else {}

    def write_machine(text):
        # A new file put in place, as an administrator's editor saves one.
        with open(machine + ".new", "w") as f:
            f.write(text)
        os.chmod(machine + ".new", 0o644)
        os.replace(machine + ".new", machine)

    original = open(machine).read()
    p = subprocess.Popen(host_cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        steps = [("allowed", exchange(p, req(1, "getMediaID", ["07"])))]
        write_machine("Windows Registry Editor Version 5.00\n" + policy_section("https://other.example"))
        steps.append(("the origin taken out of the policy", exchange(p, req(2, "getMediaID", ["07"]))))
        write_machine("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane]\nnot a value\n")
        steps.append(("the machine file made malformed", exchange(p, req(3, "getMediaID", ["07"]))))
        write_machine(original)
        steps.append(("the policy put back", exchange(p, req(4, "getMediaID", ["07"]))))
    finally:
        p.stdin.close()
        p.wait(timeout=TIMEOUT)
        p.stdout.close()
        p.stderr.close()
    wanted = [True, -10006, -2147023887, True]
    for (what, a), want in zip(steps, wanted):
        ok = a.get("ok") is True and KEY in a.get("value", "") if want is True \
            else a.get("error", {}).get("number") == want
        check(ok, what + (": served" if want is True else ": %d" % want), a)

print("install and uninstall")
if wine:
    # Manifests lie beside the program: a copy in this test's own folder.
    copy_dir = os.path.join(work, "bin")
    os.makedirs(copy_dir)
    exe = os.path.join(copy_dir, "vartok-host.exe")
    shutil.copy(os.path.join(bindir, "vartok-host.exe"), exe)
    installer = program(exe)
    keys = {"chrome": "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\com.orvane.vartok",
            "firefox": "HKCU\\Software\\Mozilla\\NativeMessagingHosts\\com.orvane.vartok"}
    for b in keys:
        reg("delete", keys[b], "/f")
    for b in keys:
        rc, out, err = run(installer + ["install", "--user", "--browser", b], env=env)
        check(rc == 0, "install --browser " + b, (out, err))
        rc, out, _ = reg("query", keys[b], "/ve")
        m = re.search(r"REG_SZ\s+(.+?)\s*$", out.decode("utf-8", "replace"), re.M)
        manifest = os.path.join(copy_dir, "com.orvane.vartok.%s.user.json" % b)
        check(m is not None and m.group(1) == winpath(manifest), b + ": the key names the manifest", out)
        try:
            with open(manifest) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            data = {"error": str(e)}
        check(data.get("path") == winpath(exe) and data.get("name") == "com.orvane.vartok"
              and ("allowed_extensions" in data) == (b == "firefox")
              and ("allowed_origins" in data) == (b != "firefox"), b + ": the manifest", data)
    rc, out, err = run(installer + ["uninstall", "--user", "--browser", "chrome"], env=env)
    check(rc == 0 and reg("query", keys["chrome"])[0] != 0
          and not os.path.exists(os.path.join(copy_dir, "com.orvane.vartok.chrome.user.json")),
          "uninstall --browser chrome removes its key and manifest", (out, err))
    check(reg("query", keys["firefox"])[0] == 0, "and leaves Firefox's")
    rc, out, err = run(installer + ["uninstall", "--user"], env=env)
    check(rc == 0 and reg("query", keys["firefox"])[0] != 0 and os.listdir(copy_dir) == ["vartok-host.exe"],
          "uninstall removes the rest", (out, err, os.listdir(copy_dir)))
else:
    home = os.path.join(work, "home")
    os.makedirs(home)
    ienv = dict(env, HOME=home)
    ienv.pop("XDG_CONFIG_HOME", None)
    rc, out, err = run(host + ["install"], env=ienv)
    check(rc == 0, "install", err)
    expected = {"chromium": ".config/chromium/NativeMessagingHosts",
                "chrome": ".config/google-chrome/NativeMessagingHosts",
                "edge": ".config/microsoft-edge/NativeMessagingHosts",
                "firefox": ".mozilla/native-messaging-hosts"}
    for b, folder in expected.items():
        path = os.path.join(home, folder, "com.orvane.vartok.json")
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            data = {"error": str(e)}
        check(data.get("path") == os.path.realpath(host[0]) and data.get("type") == "stdio"
              and ("allowed_extensions" in data) == (b == "firefox")
              and ("allowed_origins" in data) == (b != "firefox"), b + ": " + folder, data)
    rc, out, err = run(host + ["uninstall", "--browser", "firefox"], env=ienv)
    left = sorted(os.path.relpath(os.path.join(d, f), home) for d, _, fs in os.walk(home) for f in fs)
    check(rc == 0 and len(left) == 3 and not any(".mozilla" in p for p in left),
          "uninstall --browser firefox removes only Firefox's", left)
    rc, out, err = run(host + ["uninstall"], env=ienv)
    left = [f for d, _, fs in os.walk(home) for f in fs]
    check(rc == 0 and left == [], "uninstall removes the rest", left)
    rc, out, err = run(host + ["install", "--browser", "opera"], env=ienv)
    check(rc == 2 and not os.listdir(os.path.join(home, ".config", "chromium", "NativeMessagingHosts")),
          "an unknown browser is a usage error and writes nothing", (rc, err))

rc, _, err = run(admin + ["wipe", KEY], env=env)
check(rc == 0, "softkey-admin wipe", err)
if wine:
    reg("delete", "HKLM\\SOFTWARE\\Orvane\\CertDllConfig", "/f")
    reg("delete", POLICY_KEY, "/f")
print("%s: %d failed" % (mode, failures))
sys.exit(1 if failures else 0)
