#!/usr/bin/python3
"""Browser tests: the unpacked extension and the native messaging host in a
real headless browser, driven from outside (Chromium over the DevTools
protocol, Firefox over WebDriver BiDi), with pages served from loopback.

  browser_test.py --browser chromium|firefox --host linux|wine
                  --source SRC --build BUILD --work DIR [--cases a,b]
                  [--installed DIR [--extension-zip ZIP | --system-extension]]

With --installed the host, the software key and its tool are the ones a
package installed in DIR, and the browser finds the host only through the
package's manifest in its system folder (none is written into the profile or
HOME; the host-missing case moves the system manifest away for a moment),
and the host reads its configuration where an administrator writes it,
/etc/vartok/vartok.reg (any earlier file is put back at the end): run this
mode where the machine's folders are a throwaway view, as the package test
does. --extension-zip loads the extension from that zip
(Chromium: unpacked from it; Firefox: the zip itself) instead of the build's
folder (BUILD/extension/unpacked, signed with the build's key);
--system-extension loads none: the browser, with a fresh profile and no
extension flag, must find the one the package installed by itself.

Everything lives in a fresh folder under DIR: the browser profile, HOME, the
host's .reg configuration (VARTOK_CONFIG), the software key's store and the
demo CA. Every process started is ended at the end (bounded waits); the
folder is removed when every case passed. Prints one line per case with its
time and ends with "N passed, N failed".
"""
import argparse
import base64
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import bidi  # noqa: E402
from page_server import PageServer  # noqa: E402

# The Chromium ID is the build's signing key's (cmake/extension_key.cmake):
# set from BUILD/extension/chromium-id at the start.
CHROMIUM_ID = None
GECKO_ID = "vartok@orvane.example"
HOST_NAME = "com.orvane.vartok"
SYSTEM_CONFIG = "/etc/vartok/vartok.reg"
# Where each browser reads a system-wide host manifest on Debian.
SYSTEM_MANIFESTS = {"chromium": "/etc/chromium/native-messaging-hosts/%s.json" % HOST_NAME,
                    "firefox": "/usr/lib/mozilla/native-messaging-hosts/%s.json" % HOST_NAME}
KEY_TYPE, KEY_ID, PIN = "07", "SK-BROWSER", "246810"
NOT_ALLOWED = (-10006, "The page is not allowed to use this control.")
HOST_GONE = -10020


class Failure(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failure(what)


def build_chromium_id(build):
    with open(os.path.join(build, "extension", "chromium-id")) as f:
        return f.read().strip()


def reg_multi_sz(strings):
    data = "".join(s + "\0" for s in strings) + "\0"
    return "hex(7):" + ",".join("%02x" % b for b in data.encode("utf-16-le"))


def reg_text(path):
    return path.replace("\\", "\\\\").replace('"', '\\"')


class Fixture:
    """The machine side of one run: key store, CA, configuration, host."""

    def __init__(self, args):
        self.args = args
        os.makedirs(args.work, exist_ok=True)
        self.dir = tempfile.mkdtemp(prefix="%s-%s-" % (args.browser, args.host), dir=args.work)
        self.home = self.path("home")
        self.store = self.path("store")
        self.ca = self.path("ca")
        self.host_log = self.path("host.log")
        self.pid_dir = self.path("host-pids")
        for d in (self.home, self.store, self.pid_dir):
            os.makedirs(d, exist_ok=True)
        self.wine = args.host == "wine"
        self.installed = args.installed
        modules = os.path.join(args.build, "modules")
        if self.installed:
            self.host = os.path.join(self.installed, "vartok-host")
            self.module = os.path.join(self.installed, "VtSoftKey.so")
            self.admin = [os.path.join(self.installed, "softkey-admin")]
        elif self.wine:
            self.host = os.path.join(args.build, "bin", "vartok-host.exe")
            self.module = os.path.join(modules, "VtSoftKey.dll")
            self.admin = ["wine", os.path.join(modules, "softkey-admin.exe")]
        else:
            self.host = os.path.join(args.build, "bin", "vartok-host")
            self.module = os.path.join(modules, "VtSoftKey.so")
            self.admin = [os.path.join(modules, "softkey-admin")]
        for f in (self.host, self.module):
            expect(os.path.exists(f), "%s is not built" % f)
        # The key type names the module where an installation puts it, never
        # the build tree: the control reads module paths of at most 127
        # characters, and the build tree may lie deeper. Under Wine that is
        # where the script tests install it (C:\Program Files\Vartok\win32);
        # natively the folder the build names in installed-modules-dir.
        if self.installed:
            self.configured = self.module
        elif self.wine:
            self.configured = "C:\\Program Files\\Vartok\\win32\\VtSoftKey.dll"
        else:
            record = os.path.join(args.build, "installed-modules-dir")
            expect(os.path.exists(record), "%s is missing: build the preset first" % record)
            with open(record) as f:
                self.configured = os.path.join(f.readline().rstrip("\n"), "VtSoftKey.so")
            expect(os.path.exists(self.configured), "%s is not installed" % self.configured)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=self.path("home/.config"),
                        XDG_CACHE_HOME=self.path("home/.cache"), XDG_DATA_HOME=self.path("home/.local/share"),
                        VARTOK_SOFTKEY_STORE=self.win_path(self.store) if self.wine else self.store,
                        VARTOK_CONFIG=self.path("vartok.reg"),
                        # The policy only from a file held as the machine's
                        # (root's, 0644, in this run's own folder).
                        VARTOK_MACHINE_CONFIG=self.path("vartok.reg"),
                        VT_HOST_PIDS=self.pid_dir, VT_HOST_LOG=self.host_log)
        # Wine takes its code page from the locale: the one the project's Wine runs use.
        self.env["LANG"] = "en_US.UTF-8" if self.wine else "C.UTF-8"
        self.env.pop("LC_ALL", None)
        if self.wine:
            # The project's Wine settings, as its scripts make them from the
            # caller's environment (before HOME is this run's).
            r = subprocess.run(["bash", "-c", '. "$1/scripts/env.sh"; printf "%s\\n%s\\n%s\\n" '
                                '"$WINEPREFIX" "$WINEDEBUG" "$WINEDLLOVERRIDES"', "env", args.source],
                               env=os.environ, capture_output=True, text=True, timeout=30)
            prefix, debug, overrides = (r.stdout.split("\n") + ["", "", ""])[:3]
            expect(r.returncode == 0 and prefix, "scripts/env.sh gave no WINEPREFIX: %s" % r.stderr)
            self.env.update(WINEPREFIX=prefix, WINEDEBUG=debug, WINEDLLOVERRIDES=overrides)
        # The installed host reads the machine's configuration file.
        self.config = SYSTEM_CONFIG if self.installed else self.path("vartok.reg")
        self.config_before = None
        if self.installed:
            del self.env["VARTOK_CONFIG"]
            del self.env["VARTOK_MACHINE_CONFIG"]
            if os.path.exists(self.config):
                with open(self.config, "rb") as f:
                    self.config_before = f.read()
        self.env.pop("VARTOK_SOFTKEY_PIN", None)
        self.env.pop("DISPLAY", None)
        # A question to the person is answered by a scripted pinentry, as the
        # file FAKE_CONSENT_ANSWER_FILE says; the host alone is given a
        # display name (the script needs none), the browsers stay headless.
        self.consent_answer = self.path("consent-answer")
        self.consent_log = self.path("consent-pinentry.log")
        self.consent_wait = self.path("consent-go")
        self.env.update(VARTOK_PINENTRY=os.path.join(args.source, "tests", "platform", "consent_pinentry.sh"),
                        FAKE_CONSENT_ANSWER_FILE=self.consent_answer, FAKE_CONSENT_LOG=self.consent_log,
                        VT_HOST_DISPLAY=":99")
        self.env.pop("VARTOK_CONSENT_DIALOG", None)
        self.run_admin("plug", KEY_ID)
        self.wrapper = None if self.installed else self.write_wrapper()
        self.server = PageServer(args.source, self.admin, self.ca, self.dir, self.env)
        self.allowed = "http://127.0.0.1:%d" % self.server.port
        self.denied = "http://localhost:%d" % self.server.port
        self.configure([self.allowed])

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def win_path(self, p):
        return "Z:" + p.replace("/", "\\")

    def run_admin(self, *args):
        r = subprocess.run([*self.admin, *args], env=self.env, capture_output=True, text=True, timeout=120)
        expect(r.returncode == 0, "softkey-admin %s exited %d: %s" % (" ".join(args), r.returncode, r.stdout + r.stderr))
        return r.stdout

    def configure(self, origins):
        """The key type and the origin policy, where the host reads them."""
        module = self.configured
        text = ("Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\CertDllConfig\\SoftK07]\r\n"
                "\"TEVHardCtrlPath\"=\"%s\"\r\n\"TEVSoftCtrlPath\"=\"%s\"\r\n\"TEVCtrlEdition\"=\"1.0\"\r\n\r\n"
                % (reg_text(module), reg_text(module)))
        if origins is not None:  # None: no policy, so the person is asked
            text += ("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\VartokPolicy]\r\n\"AllowedOrigins\"=%s\r\n"
                     % reg_multi_sz(origins))
        os.makedirs(os.path.dirname(self.config), exist_ok=True)
        with open(self.config, "w", newline="") as f:
            f.write(text)
        os.chmod(self.config, 0o644)
        if self.wine:
            # Wine's reg.exe reads hex(7) data of an 8-bit .reg file as 8-bit
            # text; a UTF-16 file, as regedit writes them, is read right.
            with open(self.path("vartok-utf16.reg"), "wb") as f:
                f.write(b"\xff\xfe" + text.encode("utf-16-le"))
            wine_registry(self, "import", self.path("vartok-utf16.reg"))

    def write_wrapper(self):
        """The program the host manifest names: records its process id (so that
        a host left behind is ended) and runs the host, its errors to a log."""
        w = self.path("vartok-host.sh")
        if self.wine:
            run = 'exec wine "%s" "$@" 2>>"$VT_HOST_LOG"' % self.host
        else:
            run = 'exec "%s" "$@" 2>>"$VT_HOST_LOG"' % self.host
        with open(w, "w") as f:
            f.write('#!/bin/sh\necho $$ >"$VT_HOST_PIDS/$$"\n'
                    '[ -n "$VT_HOST_DISPLAY" ] && export DISPLAY="$VT_HOST_DISPLAY"\n%s\n' % run)
        os.chmod(w, 0o755)
        return w

    def install_manifest(self, browser, folder):
        """The host manifest where `browser` reads it. The Linux host writes it
        itself (vartok-host install --user, under this run's HOME), so the
        name and the extension ID it allows are the ones a user installs;
        only its path is turned to the wrapper. The Windows host would write
        to the prefix's registry: its manifest is written here."""
        m = os.path.join(folder, HOST_NAME + ".json")
        if self.installed:
            return self.system_manifest(browser, m)
        if self.wine:
            os.makedirs(folder, exist_ok=True)
            manifest = {"name": HOST_NAME, "description": "Vartok (test)", "type": "stdio"}
            if browser == "firefox":
                manifest["allowed_extensions"] = [GECKO_ID]
            else:
                manifest["allowed_origins"] = ["chrome-extension://%s/" % CHROMIUM_ID]
        else:
            r = subprocess.run([self.host, "install", "--user", "--browser", browser], env=self.env,
                               capture_output=True, text=True, timeout=60)
            expect(r.returncode == 0 and os.path.isfile(m),
                   "vartok-host install --browser %s: exit %d, %s (no %s)" % (browser, r.returncode, r.stderr, m))
            with open(m) as f:
                manifest = json.load(f)
            expect(manifest.get("path") == self.host, "the installed manifest names %s" % manifest.get("path"))
        manifest["path"] = self.wrapper
        with open(m, "w") as f:
            json.dump(manifest, f)
        return m

    def system_manifest(self, browser, profile_manifest):
        """The installed host's manifest, which the browser must find by
        itself: the package's, naming the installed host, with none in the
        profile to find instead."""
        m = SYSTEM_MANIFESTS[browser]
        expect(os.path.isfile(m), "no system manifest %s" % m)
        with open(m) as f:
            manifest = json.load(f)
        expect(manifest.get("path") == self.host, "%s names %s, not %s" % (m, manifest.get("path"), self.host))
        expect(not os.path.exists(profile_manifest), "a manifest in the profile: %s" % profile_manifest)
        return m

    def store_snapshot(self):
        """Every file of the key store with a digest of its content."""
        files = {}
        for top, _, names in os.walk(self.store):
            for n in names:
                p = os.path.join(top, n)
                with open(p, "rb") as f:
                    files[os.path.relpath(p, self.store)] = hashlib.sha256(f.read()).hexdigest()
        return files

    def live_hosts(self):
        """Process ids of this run's hosts that are running: those the wrapper
        recorded or, with no wrapper, the installed host's processes that carry
        this run's environment."""
        if self.installed:
            names = [n for n in os.listdir("/proc") if n.isdigit() and self.runs_host(n)]
        else:
            names = os.listdir(self.pid_dir)
        pids = set()
        for name in names:
            try:
                with open("/proc/%s/environ" % name, "rb") as f:
                    if self.pid_dir.encode() in f.read():
                        pids.add(int(name))
            except OSError:
                pass
        return pids

    def runs_host(self, pid):
        try:
            return os.readlink("/proc/%s/exe" % pid) == os.path.realpath(self.host)
        except OSError:
            return False

    def end_hosts(self):
        """Ends hosts still running (a browser that died leaves them to their
        own end of input, which is enough; this is for the rest)."""
        for pid in self.live_hosts():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def close(self):
        self.server.close()
        self.end_hosts()
        if self.wine:
            wine_registry(self, "delete")
        if self.installed:
            if self.config_before is None:
                os.remove(self.config)
            else:
                with open(self.config, "wb") as f:
                    f.write(self.config_before)


def wine_registry(fx, what, reg_file=None):
    """The Wine host reads the prefix's registry: import the run's .reg file
    into the 32-bit view (the x86 host's), or delete what it put there."""
    reg = "C:\\windows\\syswow64\\reg.exe"
    for k in ("HKLM\\SOFTWARE\\Orvane\\CertDllConfig", "HKLM\\SOFTWARE\\Orvane\\VartokPolicy"):
        subprocess.run(["wine", reg, "delete", k, "/f"], env=fx.env, capture_output=True, timeout=60)
    if what == "import":
        r = subprocess.run(["wine", reg, "import", fx.win_path(reg_file)], env=fx.env,
                           capture_output=True, text=True, timeout=60)
        expect(r.returncode == 0, "reg import failed: %s" % (r.stdout + r.stderr))


def stop_process(proc, timeout=10):
    if proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except OSError:
        pass
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass
        proc.wait(timeout)


class Chromium:
    BINARY = "/usr/lib/chromium/chromium"

    def __init__(self, fx, extension):
        self.fx = fx
        # The profile is the folder where a user's Chromium keeps its settings,
        # so that the host's user installation lands in it.
        self.profile = os.path.join(fx.env["XDG_CONFIG_HOME"], "chromium")
        os.makedirs(self.profile)
        self.manifest = fx.install_manifest("chromium", os.path.join(self.profile, "NativeMessagingHosts"))
        self.log = open(fx.path("chromium.log"), "w")
        self.proc = subprocess.Popen(
            [self.BINARY, "--headless=new", "--no-sandbox", "--user-data-dir=" + self.profile, "--no-first-run",
             "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--proxy-server=http://127.0.0.1:9",
             # It also turns off the external extensions a package installs.
             *(["--disable-default-apps"] if extension is not None else []),
             *([] if extension is None else ["--load-extension=" + extension,
                                             "--disable-extensions-except=" + extension]),
             "--remote-debugging-port=0", "about:blank"],
            env=fx.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while True:
            expect(self.proc.poll() is None, "chromium exited at start, see %s" % self.log.name)
            expect(time.monotonic() < deadline, "chromium wrote no DevToolsActivePort")
            try:
                with open(port_file) as f:
                    lines = f.read().split("\n")
                if len(lines) >= 2 and lines[1]:
                    break
            except OSError:
                pass
            time.sleep(0.05)
        self.cdp = cdp.Cdp("ws://127.0.0.1:%s%s" % (lines[0], lines[1]))
        self.wait_for_worker()

    def wait_for_worker(self, timeout=30):
        """The extension's worker runs once the extension is loaded; pages
        opened before that would find no content script."""
        want = "chrome-extension://%s/" % CHROMIUM_ID
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            targets = self.cdp.call("Target.getTargets")["targetInfos"]
            if any(t["url"].startswith(want) for t in targets):
                return
            time.sleep(0.1)
        raise Failure("the extension %s did not load" % CHROMIUM_ID)

    def open(self, url):
        return ChromiumPage(cdp.Page(self.cdp, url))

    def stop_worker(self):
        """Ends the extension's worker, as the browser does when it updates or
        reloads the extension; the next call starts it again."""
        want = "chrome-extension://%s/" % CHROMIUM_ID
        workers = [t["targetId"] for t in self.cdp.call("Target.getTargets")["targetInfos"]
                   if t["type"] == "service_worker" and t["url"].startswith(want)]
        expect(workers, "the extension's worker is not running")
        for w in workers:
            self.cdp.call("Target.closeTarget", {"targetId": w})

    def host_missing(self):
        """Context: the host manifest is gone for the duration."""
        return MovedAway(self.manifest)

    def close(self):
        self.cdp.close()
        stop_process(self.proc)
        self.log.close()


class ChromiumPage:
    def __init__(self, page):
        self.page = page

    def set_width(self, width, height=900):
        self.page.cdp.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                  "deviceScaleFactor": 1, "mobile": False},
                           self.page.session)

    def screenshot(self):
        return base64.b64decode(self.page.cdp.call("Page.captureScreenshot", {"format": "png"}, self.page.session)["data"])

    def run(self, script):
        """Runs the body of an async function in the page; its result, through JSON."""
        text = self.page.evaluate("(async () => { %s })().then(r => JSON.stringify(r === undefined ? null : r))"
                                  % script)
        return json.loads(text)

    def close(self):
        self.page.close()


class Firefox:
    BINARY = "/usr/bin/firefox-esr"
    PREFS = {
        # Nothing leaves the machine: every proxied request goes to a closed
        # loopback port, and loopback itself is never proxied.
        "network.proxy.type": 1, "network.proxy.http": "127.0.0.1", "network.proxy.http_port": 9,
        "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": 9,
        "network.proxy.allow_hijacking_localhost": False,
        "app.update.enabled": False, "extensions.update.enabled": False,
        "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.enabled": False,
        "browser.shell.checkDefaultBrowser": False, "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
    }

    def __init__(self, fx, extension):
        self.fx = fx
        self.profile = fx.path("firefox-profile")
        os.makedirs(self.profile)
        prefs = dict(self.PREFS)
        if extension is None:
            # The remote agent's recommended settings would keep Firefox from
            # enabling system-scope add-ons, which is what is tested here.
            prefs["remote.prefs.recommended"] = False
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for k, v in prefs.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)))
        self.manifest = fx.install_manifest("firefox", os.path.join(fx.home, ".mozilla", "native-messaging-hosts"))
        self.log = open(fx.path("firefox.log"), "w")
        self.proc = subprocess.Popen(
            [self.BINARY, "-headless", "-no-remote", "-profile", self.profile, "--remote-debugging-port", "0",
             "about:blank"],
            env=fx.env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        port_file = os.path.join(self.profile, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 60
        while True:
            expect(self.proc.poll() is None, "firefox exited at start, see %s" % self.log.name)
            expect(time.monotonic() < deadline, "firefox wrote no WebDriverBiDiServer.json")
            try:
                with open(port_file) as f:
                    port = json.load(f)["ws_port"]
                break
            except (OSError, ValueError, KeyError):
                time.sleep(0.05)
        self.bidi = bidi.Bidi("ws://127.0.0.1:%d/session" % port)
        self.bidi.call("session.new", {"capabilities": {}})
        if extension is not None:
            data = {"type": "archivePath" if extension.endswith(".zip") else "path", "path": extension}
            self.bidi.call("webExtension.install", {"extensionData": data})

    def open(self, url):
        return FirefoxPage(self.bidi, url)

    def host_missing(self):
        return MovedAway(self.manifest)

    def close(self):
        try:
            self.bidi.call("session.end", {}, timeout=10)
        except Exception:
            pass
        self.bidi.close()
        stop_process(self.proc)
        self.log.close()


class FirefoxPage:
    def __init__(self, b, url):
        self.b = b
        self.context = b.call("browsingContext.create", {"type": "tab"})["context"]
        b.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def set_width(self, width, height=900):
        self.b.call("browsingContext.setViewport", {"context": self.context,
                                                    "viewport": {"width": width, "height": height}})

    def screenshot(self):
        return base64.b64decode(self.b.call("browsingContext.captureScreenshot", {"context": self.context})["data"])

    def run(self, script):
        r = self.b.call("script.evaluate", {
            "expression": "(async () => { %s })().then(r => JSON.stringify(r === undefined ? null : r))" % script,
            "target": {"context": self.context}, "awaitPromise": True}, timeout=120)
        if r.get("type") != "success":
            raise Failure("script failed: %s" % json.dumps(r)[:2000])
        return json.loads(r["result"]["value"])

    def close(self):
        try:
            self.b.call("browsingContext.close", {"context": self.context})
        except Exception:
            pass


class MovedAway:
    def __init__(self, path):
        self.path = path

    def __enter__(self):
        os.rename(self.path, self.path + ".away")

    def __exit__(self, *exc):
        os.rename(self.path + ".away", self.path)


# --- what the pages do ---------------------------------------------------------

# Calls members through the page library; each outcome is
# {ok, value} or {ok: false, number, message, errorNo}.
CALLS = """
  const vt = await Vartok.connect();
  const out = [];
  for (const [member, args] of %s) {
    try { out.push({ok: true, value: await vt[member](...args), errorNo: vt.lastErrorNo}); }
    catch (e) { out.push({ok: false, number: e.number, message: e.message, errorNo: e.errorNo,
                          detail: e.detail, isError: e instanceof Error}); }
  }
  return out;
"""

# Posts one request straight onto the extension's channel, with whatever
# fields the test puts in it, and waits for its answer.
RAW_CALL = """
  const request = %s;
  return await new Promise((resolve) => {
    addEventListener("message", function on(e) {
      const m = e.data;
      if (e.source === window && m && m.channel === "vartok:extension" && m.kind === "answer" && m.id === request.id) {
        removeEventListener("message", on);
        resolve(m);
      }
    });
    postMessage(Object.assign({channel: "vartok:page", kind: "call"}, request), "*");
  });
"""


def calls(page, member_args):
    return page.run(CALLS % json.dumps(member_args))


def case_enrol(b, fx):
    """The sample page runs the whole enrolment from the allowed origin."""
    page = b.open(fx.server.url("/examples/enrol.html"))
    try:
        outcome = page.run("document.getElementById('pin').value = %s; return await enrol();" % json.dumps(PIN))
    finally:
        page.close()
    lines = "\n".join(outcome["lines"])
    print(lines, flush=True)
    expect(outcome["failed"] == 0 and outcome["passed"] >= 18 and "using the extension" in lines,
           "enrolment: %d passed, %d failed\n%s" % (outcome["passed"], outcome["failed"], lines))
    expect(fx.server.issued == 1, "the CA issued %d certificates" % fx.server.issued)


DENIED_CALLS = [["getMediaID", [KEY_TYPE]], ["Version", []], ["errorNo", []],
                ["initCard", ["135790", KEY_TYPE]], ["CreatePKCS10", ["CN=Intruder", KEY_TYPE, KEY_ID]],
                ["clearAllPinCache", []]]


def case_denied(b, fx):
    """A page on an origin the policy does not allow gets -10006 for every
    member, and the key is left as it was."""
    before = fx.store_snapshot()
    page = b.open(fx.server.url("/examples/enrol.html", host="localhost"))
    try:
        out = calls(page, DENIED_CALLS)
    finally:
        page.close()
    for (member, _), o in zip(DENIED_CALLS, out):
        expect(not o["ok"] and (o["number"], o["message"]) == NOT_ALLOWED and o["isError"],
               "%s from %s: %s" % (member, fx.denied, json.dumps(o)))
    expect(fx.store_snapshot() == before, "the key store changed after calls from a denied origin")


def case_forged(b, fx):
    """The origin a page writes into its message counts for nothing: each page
    is judged by the origin the browser reports."""
    table = [
        # (page origin host, forged origin, allowed?)
        ("localhost", fx.allowed, False),
        ("localhost", fx.allowed + "/", False),
        ("127.0.0.1", fx.denied, True),
        ("127.0.0.1", "null", True),
    ]
    for n, (host, forged, allowed) in enumerate(table):
        page = b.open(fx.server.url("/blank.html", host=host))
        try:
            m = page.run(RAW_CALL % json.dumps({"id": "forged-%d" % n, "member": "getMediaID", "args": [KEY_TYPE],
                                                "origin": forged}))
        finally:
            page.close()
        case = "page on %s claiming %s" % (host, forged)
        if allowed:
            expect(m["ok"] and m["value"] == KEY_ID, "%s: %s" % (case, json.dumps(m)))
        else:
            expect(not m["ok"] and (m["error"]["number"], m["error"]["message"]) == NOT_ALLOWED,
                   "%s: %s" % (case, json.dumps(m)))


def case_failure_code(b, fx):
    """A member's own failure reaches the page with the control's number and
    message, and errorNo."""
    page = b.open(fx.server.url("/examples/enrol.html"))
    try:
        out = calls(page, [["GetIDValue", ["99", KEY_ID]], ["errorNo", []], ["getMediaID", [KEY_TYPE]],
                           ["errorNo", []]])
    finally:
        page.close()
    expect(not out[0]["ok"] and out[0]["number"] == -10002 and out[0]["message"] == "Other error."
           and out[0]["errorNo"] == -10002, "GetIDValue of an unknown type: %s" % json.dumps(out[0]))
    expect(out[1] == {"ok": True, "value": -10002, "errorNo": -10002}, "errorNo after it: %s" % json.dumps(out[1]))
    expect(out[2]["ok"] and out[2]["value"] == KEY_ID, "getMediaID: %s" % json.dumps(out[2]))
    expect(out[3]["ok"] and out[3]["value"] == 0, "errorNo after getMediaID: %s" % json.dumps(out[3]))


def case_host_missing(b, fx):
    """Without the host, a call fails with a clear error instead of hanging."""
    with b.host_missing():
        page = b.open(fx.server.url("/examples/enrol.html"))
        try:
            out = calls(page, [["getMediaID", [KEY_TYPE]], ["Version", []]])
        finally:
            page.close()
    for o in out:
        expect(not o["ok"] and o["number"] == HOST_GONE and "host" in o["message"] and o["isError"]
               and o.get("detail"), "without the host: %s" % json.dumps(out))


def case_media_id(b, fx):
    """The plugged-in key's media ID, through the page library."""
    page = b.open(fx.server.url("/examples/enrol.html"))
    try:
        out = calls(page, [["getMediaID", [KEY_TYPE]], ["getAllMediaID", []], ["Version", []]])
    finally:
        page.close()
    expect(out[0]["ok"] and out[0]["value"] == KEY_ID and out[0]["errorNo"] == 0, "getMediaID: %s" % json.dumps(out))
    expect(out[1]["ok"] and KEY_ID in out[1]["value"].split("|"), "getAllMediaID: %s" % json.dumps(out))
    expect(out[2]["ok"] and out[2]["value"], "Version: %s" % json.dumps(out))


def pipe_bytes(pid):
    """Bytes waiting in the standard input pipe of process `pid`."""
    import fcntl
    import struct
    import termios
    fd = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NONBLOCK)
    try:
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]
    finally:
        os.close(fd)


def stopped_host(fx, page, before):
    """The host of `page` (the one process not in `before`) after a first
    call, stopped, so that the page's next calls stay under way."""
    first = calls(page, [["getMediaID", [KEY_TYPE]]])
    expect(first[0]["ok"], "first call: %s" % json.dumps(first))
    hosts = fx.live_hosts() - before
    expect(len(hosts) == 1, "the page's host is not to be found: %s" % hosts)
    pid = hosts.pop()
    os.kill(pid, signal.SIGSTOP)
    return pid


def wait_for_request(pid):
    """Until a request waits in the input of the stopped host `pid`."""
    deadline = time.monotonic() + 20
    while pipe_bytes(pid) == 0:
        expect(time.monotonic() < deadline, "the request never reached the host")
        time.sleep(0.02)


def case_host_exits(b, fx):
    """The host dying with a call under way: that call fails with a clear
    error, and the page's next call gets a new host."""
    before = fx.live_hosts()
    page = b.open(fx.server.url("/examples/enrol.html"))
    try:
        pid = stopped_host(fx, page, before)
        try:
            page.run("window.vtPending = Vartok.connect().then(vt => vt.getMediaID(%s)).then("
                     "v => ({ok: true, value: v}), e => ({ok: false, number: e.number, message: e.message}));"
                     % json.dumps(KEY_TYPE))
            wait_for_request(pid)
        finally:
            os.kill(pid, signal.SIGKILL)
        lost = page.run("return await window.vtPending;")
        again = calls(page, [["getMediaID", [KEY_TYPE]], ["errorNo", []]])
    finally:
        page.close()
    expect(not lost["ok"] and lost["number"] == HOST_GONE and "host" in lost["message"],
           "the call under way: %s" % json.dumps(lost))
    expect(again[0]["ok"] and again[0]["value"] == KEY_ID and again[1]["value"] == 0,
           "after the host died: %s" % json.dumps(again))


def case_worker_stops(b, fx):
    """The extension's worker ending with calls under way: each of them fails
    with a clear error, whatever its id, and the next call gets a new
    worker and host."""
    if not hasattr(b, "stop_worker"):
        print("  (Chromium only: Firefox offers no way to end an extension's background from outside)")
        return
    before = fx.live_hosts()
    page = b.open(fx.server.url("/examples/enrol.html"))
    try:
        pid = stopped_host(fx, page, before)
        try:
            ids = ["__proto__", "w1", 7]
            page.run("""
              window.vtAnswers = Promise.all(%s.map(id => new Promise(resolve => {
                const timer = setTimeout(() => resolve({unanswered: true}), 30000);
                addEventListener("message", function on(e) {
                  const m = e.data;
                  if (e.source === window && m && m.channel === "vartok:extension" && m.kind === "answer"
                      && m.id === id) {
                    clearTimeout(timer);
                    removeEventListener("message", on);
                    resolve(m);
                  }
                });
                postMessage({channel: "vartok:page", kind: "call", id, member: "getMediaID", args: [%s]}, "*");
              })));""" % (json.dumps(ids), json.dumps(KEY_TYPE)))
            wait_for_request(pid)
            b.stop_worker()
            lost = page.run("return await window.vtAnswers;")
        finally:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass  # the browser ended it with the worker
        again = calls(page, [["getMediaID", [KEY_TYPE]]])
    finally:
        page.close()
    for id, m in zip(ids, lost):
        error = m.get("error") or {}
        expect(m.get("ok") is False and error.get("number") == HOST_GONE and "extension" in error.get("message", ""),
               "the call %s under way: %s" % (json.dumps(id), json.dumps(m)))
    expect(again[0]["ok"] and again[0]["value"] == KEY_ID, "after the worker stopped: %s" % json.dumps(again))


FRAMES = """
  let sawFrameCall = false;
  addEventListener("message", e => {
    if (e.data && e.data.channel === "vartok:extension" && e.data.id === "from-frame") sawFrameCall = true;
  });
  const report = new Promise(resolve => addEventListener("message", e => {
    if (e.data && e.data.channel === "test:frame") resolve(e.data.own);
  }));
  const f = document.createElement("iframe");
  f.src = %s;
  document.body.appendChild(f);
  const frame = await report;
  // A round trip of the tab's own through its host, which answers in order:
  // had the frame's call been taken, its answer would be in by now.
  let own;
  try { own = {ok: true, value: await (await Vartok.connect()).getMediaID(%s)}; }
  catch (e) { own = {ok: false, number: e.number, message: e.message}; }
  return {frame, own, sawFrameCall};
"""


def case_frames(b, fx):
    """Each frame is judged by its own origin, and a frame cannot drive the
    content script of the window around it."""
    table = [
        # (tab's host, frame's host, frame allowed?)
        ("127.0.0.1", "localhost", False),
        ("localhost", "127.0.0.1", True),
    ]
    for tab, frame, allowed in table:
        case = "a frame on %s in a tab on %s" % (frame, tab)
        page = b.open(fx.server.url("/examples/enrol.html", host=tab))
        try:
            r = page.run(FRAMES % (json.dumps(fx.server.url("/tests/frame.html", host=frame)), json.dumps(KEY_TYPE)))
        finally:
            page.close()
        if allowed:
            expect(r["frame"]["ok"] and r["frame"]["value"] == KEY_ID, "%s: %s" % (case, json.dumps(r)))
        else:
            expect(not r["frame"]["ok"] and r["frame"]["number"] == NOT_ALLOWED[0], "%s: %s" % (case, json.dumps(r)))
        expect(r["own"]["ok"] != allowed, "%s: the tab's own call: %s" % (case, json.dumps(r)))
        expect(not r["sawFrameCall"], "%s: the tab's content script took the frame's call" % case)


SANDBOXED_FRAME = """
  const report = new Promise(resolve => addEventListener("message", e => {
    if (e.data && e.data.channel === "test:frame") resolve(e.data.own);
  }));
  const f = document.createElement("iframe");
  f.sandbox = "allow-scripts";
  f.src = %s;
  document.body.appendChild(f);
  return await report;
"""


def case_sandboxed(b, fx):
    """A sandboxed document has an opaque origin even when its address is on
    an allowed origin (a site's untrusted content is often served so): it is
    refused, whether the sandbox comes from the server or from a frame."""
    table = [
        # (page opened, script run in it)
        ("/sandboxed.html", RAW_CALL % json.dumps({"id": "sandboxed", "member": "getMediaID", "args": [KEY_TYPE]})),
        ("/examples/enrol.html", SANDBOXED_FRAME % json.dumps(fx.server.url("/tests/frame.html"))),
    ]
    for path, script in table:
        case = "a sandboxed document from %s (%s)" % (fx.allowed, path)
        page = b.open(fx.server.url(path))
        try:
            m = page.run(script)
        finally:
            page.close()
        number = m.get("number", (m.get("error") or {}).get("number"))
        expect(not m["ok"] and number == NOT_ALLOWED[0], "%s: %s" % (case, json.dumps(m)))


# Posts each request of a list straight onto the extension's channel and
# collects its answer, or {"unanswered": true} when none came in 30 s.
RAW_CALLS = """
  const requests = %s;
  const out = [];
  for (const request of requests) {
    out.push(await new Promise((resolve) => {
      const timer = setTimeout(() => { removeEventListener("message", on); resolve({unanswered: true}); }, 30000);
      function on(e) {
        const m = e.data;
        if (e.source === window && m && m.channel === "vartok:extension" && m.kind === "answer" && m.id === request.id) {
          clearTimeout(timer);
          removeEventListener("message", on);
          resolve(m);
        }
      }
      addEventListener("message", on);
      try {
        postMessage(Object.assign({channel: "vartok:page", kind: "call"}, eval("(" + request.make + ")")()), "*");
      } catch (e) {
        clearTimeout(timer);
        removeEventListener("message", on);
        resolve({unposted: String(e)});  // the browser refuses to carry it from the page
      }
    }));
  }
  return out;
"""

BAD_ARG_TYPE = -2147352571
BAD_REQUEST = -2147024809
UNKNOWN_MEMBER = -2147352570
BAD_PARAMETER = -10003
TOO_LARGE = (BAD_REQUEST, "The request is larger than 1 MiB.")


def case_odd_shapes(b, fx):
    """Requests of every shape a page can post get an answer: the control's
    refusal where the host refuses them, the member's answer otherwise."""
    def nested(depth):
        return "(() => { let a = []; for (let i = 0; i < %d; i++) a = [a]; return a; })()" % depth
    table = [
        # (what, id, member, arguments (page script), the error number wanted, or None for the key's media ID)
        ("a lone surrogate in a text", "s1", '"getMediaID"', '["\\ud800"]', BAD_REQUEST),
        # Nesting is refused by the host as a wrong type while the browsers can
        # carry it, and by the extension beyond that, never blamed on the host.
        # (the arguments' own array is the first level)
        ("arguments nested 64 levels deep", "s2a", '"getMediaID"', "[%s]" % nested(62), BAD_ARG_TYPE),
        ("arguments nested 65 levels deep", "s2b", '"getMediaID"', "[%s]" % nested(63), BAD_PARAMETER),
        ("an array nested 3,000 deep as a text", "s2d", '"getMediaID"', "[%s]" % nested(3000), BAD_PARAMETER),
        ("an array nested 5,000 deep as a text", "s2e", '"getMediaID"', "[%s]" % nested(5000), BAD_PARAMETER),
        ("an array holding itself as a text", "s2f", '"getMediaID"',
         "(() => { const a = []; a.push(a); return [a]; })()", BAD_PARAMETER),
        ("40 levels of arrays each holding the next twice (2^40 as JSON)", "s2g", '"getMediaID"',
         "(() => { let a = []; for (let i = 0; i < 40; i++) a = [a, a]; return [a]; })()", TOO_LARGE),
        ("a text of 2 MiB", "s3a", '"getMediaID"', '["x".repeat(2 << 20)]', TOO_LARGE),
        ("a text of 70 MiB", "s3b", '"getMediaID"', '["x".repeat(70 << 20)]', TOO_LARGE),
        # (arguments of exactly 1 MiB pass the extension; the host refuses the request)
        ("arguments of 1 MiB", "s3c", '"getMediaID"', '["x".repeat((1 << 20) - 4)]', TOO_LARGE),
        ("a text of 2^20 characters of 3 bytes", "s3d", '"getMediaID"', '["\u20ac".repeat(1 << 20)]', TOO_LARGE),
        ("a number above 2^32", "s4", '"GetPubKeySignValue"', '["07", "SK", "p", 4294967296]', BAD_ARG_TYPE),
        ("a fraction", "s5", '"GetPubKeySignValue"', '["07", "SK", "p", 1.5]', BAD_ARG_TYPE),
        ("NUL in the member's name", "s6", '"getMediaID\\u0000"', '["07"]', UNKNOWN_MEMBER),
        ("a member named __proto__", "s7", '"__proto__"', "[]", UNKNOWN_MEMBER),
        ("the id __proto__", "__proto__", '"getMediaID"', json.dumps([KEY_TYPE]), None),
        ("an object in place of the arguments", "s9", '"getMediaID"', '{0: "07", length: 1}', BAD_PARAMETER),
        ("no arguments", "s10", '"getMediaID"', "undefined", BAD_PARAMETER),
        # The extension passes on names of up to 64 characters, and only texts.
        ("a member's name of 64 characters", "s11a", '"g".repeat(64)', "[]", UNKNOWN_MEMBER),
        ("a member's name of 65 characters", "s11b", '"g".repeat(65)', "[]", BAD_PARAMETER),
        ("a number as the member's name", "s12", "10", "[]", BAD_PARAMETER),
    ]
    requests = [{"id": id, "make": "() => ({id: %s, member: %s, args: %s})" % (json.dumps(id), member, args)}
                for _, id, member, args, _ in table]
    page = b.open(fx.server.url("/blank.html"))
    try:
        out = page.run(RAW_CALLS % json.dumps(requests))
    finally:
        page.close()
    wrong = []
    for (what, _, _, _, number), m in zip(table, out):
        if "unposted" in m:
            continue
        if number is None:
            if not (m.get("ok") is True and m.get("value") == KEY_ID):
                wrong.append("%s: wanted the media ID, got %s" % (what, json.dumps(m)[:400]))
        else:
            error = m.get("error") or {}
            number, message = number if isinstance(number, tuple) else (number, None)
            if not (m.get("ok") is False and error.get("number") == number
                    and message in (None, error.get("message"))):
                wrong.append("%s: wanted %d%s, got %s" % (what, number, " " + message if message else "",
                                                        json.dumps(m)[:400]))
    expect(not wrong, "\n  ".join([""] + wrong))


def case_deep_arguments(b, fx):
    """Arguments nested deeper than the browser carries to the extension, or
    too large for the host, are refused by the page library instead of
    leaving the call unanswered or blaming the extension."""
    deep = "(() => { let o = {}; for (let i = 0; i < 3000; i++) o = {o}; return o; })()"
    table = [
        # (what, arguments (page script), the error number wanted, or None for the key's media ID)
        ("a text", json.dumps([KEY_TYPE]), None),
        ("an object nested 3,000 deep", "[%s]" % deep, BAD_PARAMETER),
        ("an array nested 3,000 deep", "[%s]" % deep.replace("{o}", "[o]").replace("{}", "[]"), BAD_PARAMETER),
        ("an array holding itself", "(() => { const a = []; a.push(a); return [a]; })()", BAD_PARAMETER),
        ("40 levels of arrays each holding the next twice (2^40 as JSON)",
         "(() => { let a = []; for (let i = 0; i < 40; i++) a = [a, a]; return [a]; })()", BAD_REQUEST),
    ]
    script = """
      const vt = await Vartok.connect();
      const out = [];
      for (const make of [%s]) {
        const call = vt.getMediaID(...make()).then(v => ({ok: true, value: v}),
                                                   e => ({ok: false, number: e.number, message: e.message}));
        out.push(await Promise.race([call, new Promise(r => setTimeout(() => r({unanswered: true}), 30000))]));
      }
      return out;
    """ % ",".join("() => %s" % args for _, args, _ in table)
    page = b.open(fx.server.url("/examples/enrol.html"))
    try:
        out = page.run(script)
    finally:
        page.close()
    wrong = []
    for (what, _, number), m in zip(table, out):
        if number is None:
            if not (m.get("ok") is True and m.get("value") == KEY_ID):
                wrong.append("%s: wanted the media ID, got %s" % (what, json.dumps(m)))
        elif not (m.get("ok") is False and m.get("number") == number):
            wrong.append("%s: wanted %d, got %s" % (what, number, json.dumps(m)))
    expect(not wrong, "\n  ".join([""] + wrong))


CONSENT_FIRST_CALL = """
  const request = {id: 1, member: "getMediaID", args: [%s]};
  const answer = new Promise((resolve) => {
    addEventListener("message", function on(e) {
      const m = e.data;
      if (e.source === window && m && m.channel === "vartok:extension" && m.kind === "answer" && m.id === 1) {
        removeEventListener("message", on);
        resolve(m);
      }
    });
    postMessage(Object.assign({channel: "vartok:page", kind: "call"}, request), "*");
  });
  const early = await Promise.race([answer.then(() => "answered"),
                                    new Promise(r => setTimeout(() => r("waiting"), 1500))]);
  return {early: early, answer: await answer};
"""


def case_consent(b, fx):
    """With no policy the page's first call waits on the person's answer,
    asked by the host through pinentry: once serves that page, always is
    kept and not asked again, deny is kept and refused."""
    if fx.installed or fx.wine:
        print("  (the person is asked through pinentry by the Linux host of the build only)")
        return
    consent_file = os.path.join(fx.env["XDG_CONFIG_HOME"], "vartok", "consent")

    def asked():
        try:
            with open(fx.consent_log) as f:
                return f.read().count("CONFIRM\n")
        except FileNotFoundError:
            return 0

    def kept():
        try:
            with open(consent_file) as f:
                return [l.strip() for l in f if not l.startswith("#") and l.strip()]
        except FileNotFoundError:
            return []

    def answer(a):
        with open(fx.consent_answer, "w") as f:
            f.write(a)

    fx.configure(None)
    try:
        # Allow once: the first call is held until the person answers.
        answer("once")
        if os.path.exists(fx.consent_wait):
            os.remove(fx.consent_wait)
        with open(fx.consent_answer + ".wait", "w") as f:
            f.write(fx.consent_wait)
        go = threading.Timer(3.0, lambda: open(fx.consent_wait, "w").close())
        go.start()
        page = b.open(fx.server.url("/examples/enrol.html"))
        try:
            r = page.run(CONSENT_FIRST_CALL % json.dumps(KEY_TYPE))
        finally:
            go.cancel()
            page.close()
        os.remove(fx.consent_answer + ".wait")
        expect(r["early"] == "waiting", "the first call did not wait for the answer: %s" % json.dumps(r))
        expect(r["answer"]["ok"] and r["answer"]["value"] == KEY_ID, "Allow once: %s" % json.dumps(r))
        with open(fx.consent_log) as f:
            log = f.read()
        expect("SETDESC %s wants to use your certificate keys\n" % fx.allowed in log, "the question: %s" % log)
        expect(kept() == [], "Allow once is never kept: %s" % kept())

        # Always: kept, and a new page of the site is not asked again.
        answer("always")
        page = b.open(fx.server.url("/examples/enrol.html"))
        try:
            out = calls(page, [["getMediaID", [KEY_TYPE]]])
        finally:
            page.close()
        expect(out[0]["ok"] and out[0]["value"] == KEY_ID, "Always allow: %s" % json.dumps(out))
        before = asked()
        page = b.open(fx.server.url("/examples/enrol.html"))
        try:
            out = calls(page, [["getMediaID", [KEY_TYPE]]])
        finally:
            page.close()
        expect(out[0]["ok"] and asked() == before, "a site always allowed is not asked again: %s" % json.dumps(out))

        # Deny: refused, kept, not asked again.
        answer("deny")
        for _ in range(2):
            page = b.open(fx.server.url("/examples/enrol.html", host="localhost"))
            try:
                out = calls(page, [["getMediaID", [KEY_TYPE]]])
            finally:
                page.close()
            expect(not out[0]["ok"] and out[0]["number"] == NOT_ALLOWED[0], "Deny: %s" % json.dumps(out))
        expect(kept() == ["allow %s" % fx.allowed, "deny %s" % fx.denied], "the kept answers: %s" % kept())
        expect(asked() == before + 1, "a denied site is not asked again")
    finally:
        fx.configure([fx.allowed])
        if os.path.exists(consent_file):
            os.remove(consent_file)


def case_options(b, fx):
    """The extension's options page lists the person's answers through the
    host and withdraws one; a web page cannot get them."""
    if fx.installed or fx.wine or not isinstance(b, Chromium):
        print("  (Chromium with the Linux host of the build only: Firefox names its extension pages per profile)")
        return
    consent_file = os.path.join(fx.env["XDG_CONFIG_HOME"], "vartok", "consent")
    os.makedirs(os.path.dirname(consent_file), mode=0o700, exist_ok=True)
    os.chmod(os.path.dirname(consent_file), 0o700)
    with open(consent_file, "w") as f:
        f.write("allow %s\ndeny %s\n" % (fx.allowed, fx.denied))
    os.chmod(consent_file, 0o600)
    try:
        page = b.open("chrome-extension://%s/options.html" % CHROMIUM_ID)
        try:
            listed = page.run("return await window.vartokOptions.show();")
            after = page.run("return await window.vartokOptions.withdraw(%s);" % json.dumps(fx.denied))
        finally:
            page.close()
        expect(listed.get("ok") and listed.get("value") == [{"site": fx.allowed, "answer": "allow"},
                                                             {"site": fx.denied, "answer": "deny"}],
               "the options page's list: %s" % json.dumps(listed))
        expect(after.get("ok") and after.get("value") == [{"site": fx.allowed, "answer": "allow"}],
               "after withdrawing: %s" % json.dumps(after))
        with open(consent_file) as f:
            expect(("deny %s\n" % fx.denied) not in f.read(), "the withdrawn answer is gone from the file")
        # A web page's message with the same words is a page's call, nothing more.
        page = b.open(fx.server.url("/examples/enrol.html"))
        try:
            out = page.run(CALLS_RAW % json.dumps({"id": 5, "consent": "list"}))
        finally:
            page.close()
        expect(not out.get("ok") and "value" not in out, "a page got the answers: %s" % json.dumps(out))
    finally:
        if os.path.exists(consent_file):
            os.remove(consent_file)


CALLS_RAW = """
  const request = %s;
  return await new Promise((resolve) => {
    addEventListener("message", function on(e) {
      const m = e.data;
      if (e.source === window && m && m.channel === "vartok:extension" && m.kind === "answer" && m.id === request.id) {
        removeEventListener("message", on);
        resolve(m);
      }
    });
    postMessage(Object.assign({channel: "vartok:page", kind: "call"}, request), "*");
  });
"""


def case_no_extension(b, fx):
    """Where neither the extension nor ActiveX is there, connect() says so."""
    with open(os.path.join(fx.args.source, "pagelib", "vartok.js")) as f:
        library = f.read()
    page = b.open("about:blank")  # no content script runs here
    try:
        r = page.run("%s\n; try { await Vartok.connect({timeout: 300}); return {ok: true}; }"
                     " catch (e) { return {ok: false, number: e.number, message: e.message}; }" % library)
    finally:
        page.close()
    expect(not r["ok"] and r["number"] == -10021 and "extension" in r["message"], "connect: %s" % json.dumps(r))


# What a customer sees of the sample site: its visible text, whether it fits
# the window, and form fields without a label.
PORTAL_STATE = """
  for (let i = 0; i < 400 && !document.body.getAttribute(%s); i++) await new Promise(r => setTimeout(r, 50));
  const unlabelled = [...document.querySelectorAll("input, select")]
    .filter(e => !(e.labels && e.labels.length)).map(e => e.id);
  return {text: document.body.innerText, state: document.body.getAttribute("data-enrolment"),
          ready: document.body.getAttribute("data-ready"), width: document.documentElement.scrollWidth,
          unlabelled: unlabelled, keys: [...document.getElementById("key").options].map(o => o.textContent),
          steps: [...document.querySelectorAll("#steps li")].map(li => [li.className, li.textContent])};
"""


def portal_state(page, attribute):
    return page.run(PORTAL_STATE % json.dumps(attribute))


def case_portal(b, fx):
    """The sample enrolment site (examples/portal, its RA serving it) run as
    a customer runs it, in a 1,000 px window: it finds the extension and the
    key, sets the new key up, enrols with every step done and shows the
    certificate; the same site on an origin the policy does not allow says
    so with the code. Screenshots of the three go to --screenshots."""
    sys.path.insert(0, os.path.join(fx.args.source, "examples", "portal"))
    import ra
    site = os.path.join(fx.args.source, "examples", "portal")
    httpd = ra.serve(ra.Authority(fx.path("portal-ca")), 0, site, os.path.join(fx.args.source, "pagelib", "vartok.js"))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    port = httpd.server_address[1]
    fx.configure([fx.allowed, "http://127.0.0.1:%d" % port])
    shots = {}
    try:
        page = b.open("http://127.0.0.1:%d/" % port)
        try:
            page.set_width(1000)
            start = portal_state(page, "data-ready")
            expect("through the Vartok extension" in start["text"] and any(KEY_ID in k for k in start["keys"]),
                   "the start page: %s" % json.dumps(start)[:1500])
            expect(start["width"] <= 1000 and not start["unlabelled"],
                   "the start page is %d px wide, fields without a label: %s" % (start["width"], start["unlabelled"]))
            shots["portal-start"] = page.screenshot()
            page.run("""
              document.getElementById("name").value = "Portal Customer";
              document.getElementById("new-key").click();
              document.getElementById("pin").value = %s;
              document.getElementById("start").click();""" % json.dumps(PIN))
            done = portal_state(page, "data-enrolment")
            expect(done["state"] == "done" and "Your certificate is on your key" in done["text"]
                   and "CN=Portal Customer" in done["text"] and "Serial number" in done["text"]
                   and len(done["steps"]) == 6 and all(c == "ok" for c, _ in done["steps"]) and done["width"] <= 1000,
                   "the enrolment: %s" % json.dumps(done)[:2500])
            shots["portal-enrolled"] = page.screenshot()
        finally:
            page.close()
        page = b.open("http://localhost:%d/" % port)
        try:
            page.set_width(1000)
            refused = portal_state(page, "data-enrolment")
            expect(refused["state"] == "refused" and "not allowed to use your security key" in refused["text"]
                   and "(code -10006)" in refused["text"], "the refused site: %s" % json.dumps(refused)[:1500])
            shots["portal-refused"] = page.screenshot()
        finally:
            page.close()
    finally:
        httpd.shutdown()
        httpd.server_close()
        fx.configure([fx.allowed])
    if fx.args.screenshots:
        os.makedirs(fx.args.screenshots, exist_ok=True)
        for name, png in shots.items():
            with open(os.path.join(fx.args.screenshots, "%s-%s.png" % (name, fx.args.browser)), "wb") as f:
                f.write(png)


def unpacked_extension(fx, zip_path):
    """The extension zip unpacked into the run's folder, as an administrator
    unpacks it for Chromium's "Load unpacked"."""
    folder = fx.path("extension")
    with zipfile.ZipFile(zip_path) as z:
        for name in z.namelist():
            expect(not name.startswith("/") and ".." not in name.split("/"), "unsafe name in the zip: %s" % name)
        z.extractall(folder)
    return folder


CASES = {"enrol": case_enrol, "portal": case_portal, "media-id": case_media_id, "failure-code": case_failure_code,
         "denied": case_denied, "forged": case_forged, "frames": case_frames, "host-missing": case_host_missing,
         "host-exits": case_host_exits, "worker-stops": case_worker_stops, "no-extension": case_no_extension,
         "sandboxed": case_sandboxed, "odd-shapes": case_odd_shapes,
         "deep-arguments": case_deep_arguments, "consent": case_consent,
         "options": case_options}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--browser", choices=["chromium", "firefox"], required=True)
    ap.add_argument("--host", choices=["linux", "wine"], default="linux")
    ap.add_argument("--source", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--cases", default=",".join(CASES))
    ap.add_argument("--installed", help="the folder where a package installed the host and the software key")
    ap.add_argument("--extension-zip", help="load the extension from this zip")
    ap.add_argument("--system-extension", action="store_true",
                    help="load no extension: the browser finds the installed one")
    ap.add_argument("--screenshots", help="the sample site's screenshots go into this folder")
    ap.add_argument("--budget", type=int, default=240, help="seconds for the whole run")
    args = ap.parse_args()
    args.source, args.build, args.work = (os.path.abspath(p) for p in (args.source, args.build, args.work))
    if args.installed and args.host != "linux":
        ap.error("--installed is a Linux host's folder")
    if args.system_extension and (args.extension_zip or not args.installed):
        ap.error("--system-extension goes with --installed and without --extension-zip")
    global CHROMIUM_ID
    CHROMIUM_ID = build_chromium_id(args.build)

    # A stalled browser must not stall the test run.
    def out_of_time(*_):
        raise Failure("out of time (%d s)" % args.budget)
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(args.budget)

    started = time.monotonic()
    passed = failed = 0
    fx = browser = None
    try:
        fx = Fixture(args)
        extension = os.path.join(args.build, "extension", "unpacked")
        if args.system_extension:
            extension = None
        elif args.extension_zip:
            extension = unpacked_extension(fx, args.extension_zip) if args.browser == "chromium" else args.extension_zip
        browser = (Chromium if args.browser == "chromium" else Firefox)(fx, extension)
        print("%s started with the extension in %.1f s" % (args.browser, time.monotonic() - started), flush=True)
        for name in args.cases.split(","):
            t = time.monotonic()
            try:
                CASES[name](browser, fx)
                passed += 1
                print("[ ok ] %s (%.2f s)" % (name, time.monotonic() - t), flush=True)
            except Failure as e:
                failed += 1
                print("[FAIL] %s (%.2f s): %s" % (name, time.monotonic() - t, e), flush=True)
    except Exception as e:
        failed += 1
        print("[FAIL] set-up or run: %s" % e, flush=True)
        traceback.print_exc()
    finally:
        signal.alarm(0)
        for part in (browser, fx):
            if part is not None:
                try:
                    part.close()
                except Exception as e:
                    print("cleanup: %s" % e)
    if fx is not None and failed:
        try:
            with open(fx.host_log, errors="replace") as f:
                log = f.read()
            if log:
                print("host's stderr:\n" + log[-4000:])
        except OSError:
            pass
        print("files of the run kept in %s" % fx.dir)
    elif fx is not None:
        # The configuration the run wrote stays (the test command checks
        # that no key type names the build tree); the rest goes.
        for name in os.listdir(fx.dir):
            if name.endswith(".reg"):
                shutil.copyfile(os.path.join(fx.dir, name),
                                os.path.join(args.work, "last-%s-%s-%s" % (args.browser, args.host, name)))
        shutil.rmtree(fx.dir, ignore_errors=True)
    print("%s with the %s host took %.1f s" % (args.browser, args.host, time.monotonic() - started))
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
