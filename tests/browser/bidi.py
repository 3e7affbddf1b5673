"""A small synchronous WebDriver BiDi client (python3-websocket), enough to
install an extension, open tabs and evaluate script in them."""
import json
import time

import websocket


class BidiError(Exception):
    pass


class Bidi:
    def __init__(self, ws_url, timeout=30):
        # Firefox refuses a handshake that carries an Origin header.
        self.ws = websocket.create_connection(ws_url, timeout=timeout, suppress_origin=True)
        self.next_id = 0

    def call(self, method, params=None, timeout=60):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BidiError("%s: no answer in %d s" % (method, timeout))
            self.ws.settimeout(left)
            answer = json.loads(self.ws.recv())
            if answer.get("id") != self.next_id:
                continue  # an event
            if answer.get("type") == "error":
                raise BidiError("%s: %s %s" % (method, answer.get("error"), answer.get("message")))
            return answer.get("result", {})

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
