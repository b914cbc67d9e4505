"""The page in the other engines a visitor uses: Firefox ESR, driven over WebDriver BiDi (its
own remote protocol: no geckodriver), and WebKitGTK's MiniBrowser, driven by
WebKitWebDriver on an X server of its own. Each gives a page with the calls the Chromium
tests use (js, wait_for, type, press, pixels, file_bytes), so the same checks run in it."""

import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

import websocket

from support import processes
from support.browser import FILE_JS, PIXELS_JS, PROBE, Picture, wait_until
from support.xserver import XServer

FIREFOX = shutil.which("firefox-esr") or shutil.which("firefox")
WEBKIT_DRIVER = shutil.which("WebKitWebDriver")
MINIBROWSER = next((p for p in ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                                "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                                "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser") if os.path.exists(p)), None)

# WebDriver's code points for the keys the tests press.
KEYS = {"enter": "\uE007", "esc": "\uE00C", "backspace": "\uE003", "tab": "\uE004", "left": "\uE012",
        "up": "\uE013", "right": "\uE014", "down": "\uE015", "pgup": "\uE00E", "pgdn": "\uE00F",
        "f5": "\uE035", "f6": "\uE036", "pause": "\uE00B"}
CONTROL = "\uE009"

# Every expression comes back as JSON, the same in both protocols.
def _wrapped(expression):
    return "Promise.resolve(%s).then(v => JSON.stringify(v === undefined ? null : v))" % expression


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Firefox:
    """Headless Firefox ESR with a fresh profile, its WebDriver BiDi session, one tab; the
    probe put in every page before its scripts."""

    name = "Firefox ESR"
    needs_probe_from_server = False

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="zyphgen-firefox-")
        profile = os.path.join(self.home, "profile")
        os.mkdir(profile)
        env = {**os.environ, "HOME": self.home, "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
               "XDG_CONFIG_HOME": os.path.join(self.home, "config"), "MOZ_CRASHREPORTER_DISABLE": "1"}
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "--profile", profile, "--remote-debugging-port", "0",
             "about:blank"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        where = os.path.join(profile, "WebDriverBiDiServer.json")
        deadline = time.monotonic() + 60
        while not os.path.exists(where):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("Firefox gave no WebDriver BiDi port")
            time.sleep(0.05)
        time.sleep(0.1)
        with open(where) as f:
            port = json.load(f)["ws_port"]
        self.ws = websocket.create_connection("ws://127.0.0.1:%d/session" % port, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.call("session.new", capabilities={"alwaysMatch": {"unhandledPromptBehavior": {"default": "accept"}}})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        with open(PROBE, encoding="utf-8") as f:
            self.call("script.addPreloadScript", functionDeclaration="() => {\n" + f.read() + "\n}")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") != self.next_id:
                continue  # events: none is asked for
            if message.get("type") == "error":
                raise RuntimeError("%s: %s %s" % (method, message.get("error"), message.get("message")))
            return message["result"]

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="interactive")

    def evaluate(self, expression):
        r = self.call("script.evaluate", expression=_wrapped(expression), target={"context": self.context},
                      awaitPromise=True)
        if r.get("type") == "exception":
            raise RuntimeError("%s: %s" % (expression[:80], r["exceptionDetails"].get("text")))
        return json.loads(r["result"]["value"])

    def keys(self, actions):
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def close(self):
        try:
            if getattr(self, "ws", None):
                try:
                    self.call("session.end")
                except Exception:  # noqa: BLE001  (the browser may be gone)
                    pass
                self.ws.close()
        finally:
            processes.stop(self.process, 20)
            shutil.rmtree(self.home, ignore_errors=True)


class WebKit:
    """WebKitGTK's MiniBrowser under WebKitWebDriver, on an X server of its own. Classic
    WebDriver has no script put in a page before its own, so the server puts the probe in."""

    name = "WebKitGTK"
    needs_probe_from_server = True

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="zyphgen-webkit-")
        self.x = XServer("1280x900")
        port = _free_port()
        env = {**os.environ, "HOME": self.home, "DISPLAY": self.x.display,
               "XDG_CACHE_HOME": os.path.join(self.home, "cache"), "XDG_DATA_HOME": os.path.join(self.home, "data"),
               "XDG_CONFIG_HOME": os.path.join(self.home, "config"), "XDG_RUNTIME_DIR": self.home,
               "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1" if os.geteuid() == 0 else "0"}
        self.driver = subprocess.Popen([WEBKIT_DRIVER, "--port=%d" % port], env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.url = "http://127.0.0.1:%d" % port
        deadline = time.monotonic() + 30
        while True:
            try:
                urllib.request.urlopen(self.url + "/status", timeout=2)
                break
            except (urllib.error.URLError, ConnectionError):
                if self.driver.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.1)
        try:
            session = self._post("/session", {"capabilities": {"alwaysMatch": {
                "browserName": "MiniBrowser", "unhandledPromptBehavior": "accept",
                "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]}}}})
        except Exception:
            self.close()
            raise
        self.session = "/session/" + session["sessionId"]

    def _post(self, path, body):
        request = urllib.request.Request(self.url + path, data=json.dumps(body).encode(), method="POST",
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as r:
                return json.load(r)["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s: %s" % (path, e.read()[:400])) from None

    def navigate(self, url):
        self._post(self.session + "/url", {"url": url})

    def evaluate(self, expression):
        script = "const done = arguments[arguments.length - 1]; " + _wrapped(expression) + \
                 ".then(done, e => done(JSON.stringify({__error: String(e)})));"
        value = json.loads(self._post(self.session + "/execute/async", {"script": script, "args": []}))
        if isinstance(value, dict) and "__error" in value:
            raise RuntimeError("%s: %s" % (expression[:80], value["__error"]))
        return value

    def keys(self, actions):
        self._post(self.session + "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})

    def close(self):
        try:
            if getattr(self, "session", None):
                try:
                    req = urllib.request.Request(self.url + self.session, method="DELETE")
                    urllib.request.urlopen(req, timeout=30).close()
                except Exception:  # noqa: BLE001  (the browser may be gone)
                    pass
        finally:
            if getattr(self, "driver", None):
                processes.stop(self.driver, 20)
            if getattr(self, "x", None):
                self.x.stop()
            shutil.rmtree(self.home, ignore_errors=True)


class EnginePage:
    """The page in one of these engines, as the Chromium tests' Page is."""

    def __init__(self, engine, url):
        self.engine = engine
        engine.navigate(url)

    def js(self, expression):
        return self.engine.evaluate(expression)

    def wait_for(self, expression, timeout=15.0, what=None):
        return wait_until(self.js, expression, timeout, what, 0.05)

    def wait_for_start(self):
        self.wait_for("typeof zyphgenPage === 'object' && (zyphgenPage.firstPictureAt !== null"
                      " || zyphgenPage.failure !== null)", what="the first picture")
        failure = self.js("zyphgenPage.failure")
        if failure:
            raise AssertionError("the page did not start: %s" % failure)

    def type(self, text):
        for ch in text:
            value = KEYS["enter"] if ch == "\r" else ch
            self.engine.keys([{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}])
            time.sleep(0.01)

    def press(self, name):
        value = KEYS[name]
        self.engine.keys([{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}])

    def ctrl(self, letter):
        self.engine.keys([{"type": "keyDown", "value": CONTROL}, {"type": "keyDown", "value": letter},
                          {"type": "keyUp", "value": letter}, {"type": "keyUp", "value": CONTROL}])

    def pixels(self):
        return Picture(base64.b64decode(self.js(PIXELS_JS)))

    def file_bytes(self, name):
        encoded = self.js(FILE_JS % json.dumps(name))
        return None if encoded is None else base64.b64decode(encoded)
