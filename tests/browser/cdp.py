"""A small synchronous client of the Chromium DevTools protocol, enough to
open pages and evaluate script in them (python3-websocket)."""
import json
import time

import websocket


class CdpError(Exception):
    pass


class Cdp:
    def __init__(self, ws_url, timeout=30):
        self.ws = websocket.create_connection(ws_url, timeout=timeout, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        msg = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpError("%s: no answer in %d s" % (method, timeout))
            self.ws.settimeout(left)
            answer = json.loads(self.ws.recv())
            if answer.get("id") != self.next_id:
                if "method" in answer:
                    self.events.append(answer)
                continue
            if "error" in answer:
                raise CdpError("%s: %s" % (method, answer["error"]))
            return answer.get("result", {})

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass


class Page:
    """One tab, attached through a flat session."""

    def __init__(self, cdp, url):
        self.cdp = cdp
        self.target = cdp.call("Target.createTarget", {"url": url})["targetId"]
        self.session = cdp.call("Target.attachToTarget", {"targetId": self.target, "flatten": True})["sessionId"]
        self.url = url
        self.wait_loaded()

    def wait_loaded(self, timeout=30):
        """Until the page at self.url has loaded (a new tab shows about:blank
        first, and a navigation keeps the old document for a while)."""
        want = json.dumps(self.url)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.evaluate("location.href === %s && document.readyState === 'complete'" % want):
                    return
            except CdpError:
                pass
            time.sleep(0.05)
        raise CdpError("the page did not load in %d s" % timeout)

    def navigate(self, url):
        self.url = url
        self.cdp.call("Page.navigate", {"url": url}, self.session)
        time.sleep(0.05)
        self.wait_loaded()

    def evaluate(self, expression, timeout=120):
        """The value of `expression` (promises awaited), as JSON allows."""
        r = self.cdp.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                               "returnByValue": True}, self.session, timeout)
        if "exceptionDetails" in r:
            raise CdpError("script failed: %s" % json.dumps(r["exceptionDetails"])[:2000])
        return r["result"].get("value")

    def close(self):
        try:
            self.cdp.call("Target.closeTarget", {"targetId": self.target})
        except Exception:
            pass
