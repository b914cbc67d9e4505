"""Drives the page in Debian's Chromium, headless, over the DevTools protocol: the page is
served from build-web/site/ on a port of its own (support.site), keys go in as the browser's own key
events, and the canvas's pixels, the links and the page's state come back."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket

from support import processes
from support.site import PROBE, SITE, STRICT_CSP, TOP, Server  # noqa: F401  (the page's tests take them from here)

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
WIDTH, HEIGHT = 720, 400

# KeyboardEvent.key and .code, and Windows' virtual key code, for the keys the tests press.
NAMED_KEYS = {
    "enter": ("Enter", "Enter", 13, "\r"), "esc": ("Escape", "Escape", 27, ""),
    "backspace": ("Backspace", "Backspace", 8, ""), "tab": ("Tab", "Tab", 9, ""),
    "up": ("ArrowUp", "ArrowUp", 38, ""), "down": ("ArrowDown", "ArrowDown", 40, ""),
    "left": ("ArrowLeft", "ArrowLeft", 37, ""), "right": ("ArrowRight", "ArrowRight", 39, ""),
    "pgdn": ("PageDown", "PageDown", 34, ""), "pgup": ("PageUp", "PageUp", 33, ""),
    "f5": ("F5", "F5", 116, ""), "f6": ("F6", "F6", 117, ""), "pause": ("Pause", "Pause", 19, ""),
}
ALT, CTRL, META, SHIFT = 1, 2, 4, 8
PHONE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
               "Chrome/120.0.0.0 Mobile Safari/537.36")


class Browser:
    """One headless Chromium with a fresh profile, and its one page."""

    def __init__(self, phone=None, desk=None):
        """`phone`: (width, height) of a phone's screen, touch its input, a phone's browser.
        `desk`: (command prefix, environment) to run a shown Chromium on a desktop of its
        own, its accessibility on, for a screen reader there."""
        self.profile = tempfile.mkdtemp(prefix="zyphgen-chromium-")
        args = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--remote-allow-origins=*", "--window-size=1000,700", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        env = None
        if desk:
            prefix, env = desk
            args = prefix + [a for a in args if a not in ("--headless", "--disable-gpu")] + \
                ["--force-renderer-accessibility", "--window-position=0,0"]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True, env=env)
        try:
            port = self._devtools_port()
            targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10))
            page = next(t for t in targets if t["type"] == "page")
            # The DevTools protocol speaks JSON in UTF-8; the client library checking every byte
            # of every picture read back in Python would cost more than the rest of the test.
            self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30,
                                                  suppress_origin=True, skip_utf8_validation=True)
            self.next_id = 0
            self.events = []
            # A page that asks before it is left (beforeunload) is answered "leave", as a person
            # moving on would, unless a test holds the dialogs to answer them itself.
            self.dialogs = []
            self.hold_dialogs = False
            self._dialog_answers = 0
            self.call("Page.enable")
            self.call("Runtime.enable")
            with open(PROBE, encoding="utf-8") as f:
                self.call("Page.addScriptToEvaluateOnNewDocument", source=f.read())
            if phone:
                width, height = phone
                self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3,
                          mobile=True, screenOrientation={"type": "portraitPrimary" if height > width else
                                                          "landscapePrimary", "angle": 0 if height > width else 90})
                self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
                self.call("Emulation.setEmitTouchEventsForMouse", enabled=True, configuration="mobile")
                self.call("Emulation.setUserAgentOverride", userAgent=PHONE_AGENT, platform="Linux armv8l",
                          userAgentMetadata={"platform": "Android", "platformVersion": "14", "architecture": "",
                                             "model": "Pixel 8", "mobile": True})
        except BaseException:
            # A browser that never came up is not left running in its own session.
            if getattr(self, "ws", None) is not None:
                self.ws.close()
            processes.stop(self.process)
            shutil.rmtree(self.profile, ignore_errors=True)
            raise

    def _devtools_port(self):
        path = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("chromium ended at start with %s" % self.process.returncode)
            try:
                with open(path) as f:
                    first = f.readline().strip()
                if first:
                    return int(first)
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise RuntimeError("chromium gave no DevTools port")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "id" in message:
                continue  # the answer to a dialog, sent below
            self.events.append(message)
            if message.get("method") == "Page.javascriptDialogOpening":
                self.dialogs.append(message["params"])
                if not self.hold_dialogs:
                    self.answer_dialog(True)

    def answer_dialog(self, accept):
        self._dialog_answers += 1
        self.ws.send(json.dumps({"id": -self._dialog_answers, "method": "Page.handleJavaScriptDialog",
                                 "params": {"accept": accept}}))

    def evaluate(self, expression, await_promise=True):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=await_promise,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression[:80], result["exceptionDetails"]))
        return result["result"].get("value")

    def console_errors(self):
        return [e for e in self.events if e.get("method") == "Runtime.exceptionThrown"]

    def close(self):
        try:
            self.ws.close()
        finally:
            processes.stop(self.process)
            shutil.rmtree(self.profile, ignore_errors=True)


def wait_until(js, expression, timeout, what, pause):
    """`expression`'s first true value in the page `js` evaluates in, asked every `pause`
    seconds for up to `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = js(expression)
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for %s" % (what or expression))
        time.sleep(pause)


class Page:
    """The page loaded in a browser, as a person at it sees and types."""

    def __init__(self, browser, url, starts=True):
        self.b = browser
        self.b.call("Page.navigate", url=url)
        if starts:
            self.wait_for_start()

    def wait_for_start(self):
        # One evaluation, so that a document being replaced (a reload) cannot start between
        # the question and the reading of its answer.
        started = self.wait_for("typeof zyphgenPage === 'object' && (zyphgenPage.firstPictureAt !== null"
                                " || zyphgenPage.failure !== null) && {failure: zyphgenPage.failure}",
                                what="the first picture")
        failure = started["failure"]
        if failure:
            raise AssertionError("the page did not start: %s" % failure)

    def js(self, expression):
        return self.b.evaluate(expression)

    def wait_for(self, expression, timeout=10.0, what=None):
        return wait_until(self.js, expression, timeout, what, 0.02)

    # Keys, as the browser's own trusted events.
    def press(self, name, modifiers=0):
        key, code, vk, text = NAMED_KEYS[name]
        self._key(key, code, vk, text, modifiers)

    def type(self, text, pause=0.01):
        for ch in text:
            if ch == "\r":
                self.press("enter")
            elif ch.isascii() and ch.isalpha():
                code = "Key" + ch.upper()
                self._key(ch, code, ord(ch.upper()), ch, SHIFT if ch.isupper() else 0)
            elif ch.isdigit():
                self._key(ch, "Digit" + ch, ord(ch), ch, 0)
            elif ch == " ":
                self._key(" ", "Space", 32, " ", 0)
            else:
                self._key(ch, "", 0, ch, 0)
            if pause:
                time.sleep(pause)

    def insert_text(self, text):
        """Text as a soft keyboard or an IME commits it: no key events, only input."""
        self.b.call("Input.insertText", text=text)

    def tap(self, selector):
        """A finger on the middle of the element."""
        x, y = self.js("""(() => { const r = document.querySelector(%s).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; })()""" % json.dumps(selector))
        point = [{"x": x, "y": y}]
        self.b.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        self.b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def ctrl(self, letter):
        self._key(letter, "Key" + letter.upper(), ord(letter.upper()), "", CTRL)

    def _key(self, key, code, vk, text, modifiers):
        # keyDown, not rawKeyDown: headless Chromium takes a raw Ctrl+C as its copy command
        # and the page never sees it.
        down = {"type": "keyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk, "modifiers": modifiers}
        if text and not modifiers & (CTRL | ALT | META):
            down["text"] = text
            down["unmodifiedText"] = text
        self.b.call("Input.dispatchKeyEvent", **down)
        self.b.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                    windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, modifiers=modifiers)

    # What the screen shows in its own 720 x 400 dots: the canvas, and the cursor's element
    # over it where it is seen, read back from where the page laid it out.
    def pixels(self):
        return Picture(base64.b64decode(self.js(PIXELS_JS)))

    def file_bytes(self, name):
        """The bytes behind the download link for `name`, fetched as a person's download is."""
        encoded = self.js(FILE_JS % json.dumps(name))
        return None if encoded is None else base64.b64decode(encoded)


# What the screen shows in its own 720 x 400 dots: the canvas, and the cursor's element over
# it where it is seen, read back from where the page laid it out. Any engine evaluates it.
PIXELS_JS = """(() => {
            const canvas = document.getElementById('screen');
            const d = canvas.getContext('2d').getImageData(0, 0, 720, 400).data;
            const cursor = document.getElementById('cursor');
            const style = cursor && getComputedStyle(cursor);
            if (style && style.display !== 'none' && style.visibility === 'visible') {
                const c = canvas.getBoundingClientRect(), r = cursor.getBoundingClientRect();
                const dots = [(r.left - c.left) * 720 / c.width, (r.top - c.top) * 400 / c.height,
                              (r.right - c.left) * 720 / c.width, (r.bottom - c.top) * 400 / c.height];
                const [x0, y0, x1, y1] = dots.map(Math.round);
                if (dots.some(v => Math.abs(v - Math.round(v)) > 0.05))
                    throw new Error('the cursor is not on whole dots: ' + dots);
                const rgb = style.backgroundColor.match(/\d+/g).map(Number);
                for (let y = y0; y < y1; y++)
                    for (let x = x0; x < x1; x++) d.set(rgb, (y * 720 + x) * 4);
            }
            // RGB alone, turned into text a block at a time: a character at a time costs the
            // browser more than the rest of the test's reading.
            const rgb = new Uint8Array(720 * 400 * 3);
            for (let i = 0, o = 0; i < d.length; i += 4, o += 3) {
                rgb[o] = d[i]; rgb[o + 1] = d[i + 1]; rgb[o + 2] = d[i + 2];
            }
            const parts = [];
            for (let i = 0; i < rgb.length; i += 0x8000)
                parts.push(String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000)));
            return btoa(parts.join(''));
        })()"""

# The bytes behind the download link for a name, base64, or null.
FILE_JS = """(async () => {
            const link = [...document.querySelectorAll('#files a')].find(a => a.download === %s);
            if (!link) return null;
            const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
            let s = '';
            for (const b of bytes) s += String.fromCharCode(b);
            return btoa(s);
        })()"""


class Picture:
    def __init__(self, rgb):
        assert len(rgb) == WIDTH * HEIGHT * 3
        self.rgb = rgb

    def at(self, x, y):
        i = (y * WIDTH + x) * 3
        return tuple(self.rgb[i:i + 3])

    def cell(self, column, row):
        """The 9 x 16 pixels of a zero-based cell, row by row."""
        return [[self.at(column * 9 + x, row * 16 + y) for x in range(9)] for y in range(16)]
