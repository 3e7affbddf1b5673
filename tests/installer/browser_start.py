#!/usr/bin/env python3
"""What a browser does with an installed host's manifest under Wine: reads
it, checks it is for this host and this browser's extension, starts the
program it names as that browser starts it, and sends one Version call as a wire message.

    browser_start.py chromium|chrome|edge|firefox MANIFEST HOST ORIGIN [VERSION]

MANIFEST is the Windows path found in the browser's registry key, HOST the
Windows path the manifest must name, ORIGIN the page's origin the request
carries (one the policy allows); VERSION, when given, the answer Version
must give. Prints what is wrong; exit 0 only when nothing is.
"""
import json
import os
import re
import struct
import subprocess
import sys

browser, manifest_win, host_win, origin = sys.argv[1:5]
version = sys.argv[5] if len(sys.argv) > 5 else None
repo = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
# The packaged host allows the ID of the key its build signs the extension
# with: the win32 build's, whose host the package holds.
with open(os.path.join(repo, "build", "win32", "generated", "extension_chromium_id.h")) as f:
    CHROMIUM_ID = re.search(r'kChromiumExtensionId = "([a-p]{32})"', f.read()).group(1)
FIREFOX_ID = "vartok@orvane.example"
problems = []


def unix(path):  # C:\a\b -> the prefix's drive_c/a/b
    if not path[:3].lower() == "c:\\":
        raise SystemExit("not on drive C: " + path)
    return os.path.join(drive_c, *path[3:].split("\\"))


try:
    with open(unix(manifest_win), "rb") as f:
        m = json.loads(f.read().decode("utf-8"))
except (OSError, ValueError) as e:
    print("%s: manifest %s cannot be read: %s" % (browser, manifest_win, e))
    sys.exit(1)

want = {"name": "com.orvane.vartok", "type": "stdio", "path": host_win}
if browser == "firefox":
    want["allowed_extensions"] = [FIREFOX_ID]
    forbidden = "allowed_origins"  # Firefox refuses a manifest with both
else:
    want["allowed_origins"] = ["chrome-extension://%s/" % CHROMIUM_ID]
    forbidden = "allowed_extensions"
for k, v in want.items():
    if m.get(k) != v:
        problems.append("manifest %s is %r, not %r" % (k, m.get(k), v))
if forbidden in m:
    problems.append("manifest has %s" % forbidden)

# Chromium-family browsers pass the calling extension's origin; Firefox the
# manifest's path and the extension's ID. Both start it in its own folder.
args = [manifest_win, FIREFOX_ID] if browser == "firefox" else ["chrome-extension://%s/" % CHROMIUM_ID]
request = json.dumps({"id": 1, "origin": origin, "topOrigin": origin, "member": "Version", "args": []}).encode()
try:
    p = subprocess.run(["bash", os.path.join(repo, "scripts", "wine-run.sh"), "win32", m.get("path", host_win)] + args,
                       input=struct.pack("=I", len(request)) + request, capture_output=True,
                       cwd=os.path.dirname(unix(host_win)), timeout=180)
    out = p.stdout
    answer = None
    if len(out) >= 4:
        (n,) = struct.unpack("=I", out[:4])
        if len(out) == 4 + n:
            answer = json.loads(out[4:].decode("utf-8"))
    if p.returncode != 0 or not answer or answer.get("id") != 1 or answer.get("ok") is not True \
            or not isinstance(answer.get("value"), str) or (version and answer["value"] != version):
        problems.append("the host's answer to Version: %r (exit %d, stderr %r)"
                        % (out[:300], p.returncode, p.stderr[-300:]))
except (OSError, ValueError, subprocess.TimeoutExpired) as e:
    problems.append("the host could not be run: %s" % e)

for p in problems:
    print("%s: %s" % (browser, p))
sys.exit(1 if problems else 0)
