"""The page as its visitors meet it, in headless Chromium: a long day of keys and pastes that
must not wear the program down, keys the browser keeps, a phone's touch and soft keyboard, a
screen reader's view, a strict Content-Security-Policy, the page kept on disk, a run that
dies, and a reload that must not lose the answers."""

import json
import os
import shutil
import tempfile
import time
import unittest

from support.clients import optional
from support.browser import Browser, Page, Server, ALT, CTRL, SHIFT, SITE, STRICT_CSP, TOP
import test_page
from test_page import PROMPT_CURSOR, fresh_page, open_form, to_menu, wait_for_screen
from support.harness import Session, read_bytes  # the native program's harness

AXE = os.path.join(TOP, "build-web", "node_modules", "axe-core", "axe.min.js")
SINGLE = os.path.join(TOP, "build-web", "zyphgen.html")

# The modding request, field by field: its board's name filled to the field's end and past
# it, then the rest. The keys past a full field change nothing, which is what lets the
# page's long day be checked against a short native run.
REQUEST = ["zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\r", "SYSOP\r", "5551234567\r",
           "c0\r", "c1\r", "c2\r", "c3\r", "c4\r"]
_native = {}


def native_request(answers=tuple(REQUEST)):
    """zyph_bbs.req as the native program writes it for `answers`."""
    if answers not in _native:
        with Session() as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send(["n", " "])
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("3")
            for answer in answers:
                s.send(answer.encode(), pause=0.03)
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            assert s.wait_exit() == 0
            _native[answers] = read_bytes(os.path.join(s.folder, "zyph_bbs.req"))
    return _native[answers]


# One browser and one server for the page's tests, made as the module starts.
setUpModule = test_page.setUpModule
tearDownModule = test_page.tearDownModule


def status(page):
    return page.js("document.getElementById('status').textContent")


def stack_pointer(page):
    return page.js("zyphgenPage.module().stackSave()")


class LongDay(unittest.TestCase):
    def test_100000_keys_and_a_1_mib_paste_leave_the_stack_where_it_was_and_the_run_goes_on(self):
        page = fresh_page()
        to_menu(page)
        page.type("3")
        page.type(REQUEST[0][:-1])
        page.wait_for("zyphgenPage.pending() === 0")
        before = stack_pointer(page)
        # Keys as the page's own listener gets them, as fast as a script can make them.
        page.js("""(() => { const k = document.getElementById('keys');
            for (let i = 0; i < 100000; i++)
              k.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', bubbles: true, cancelable: true }));
            })()""")
        page.wait_for("zyphgenPage.pending() === 0", timeout=60, what="the keys taken")
        self.assertEqual(stack_pointer(page), before)
        page.js("""(() => { const data = new DataTransfer(); data.setData('text/plain', 'z'.repeat(1 << 20));
            document.getElementById('keys').dispatchEvent(
              new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true })); })()""")
        page.wait_for("zyphgenPage.pending() === 0", timeout=60, what="the paste taken")
        self.assertEqual(stack_pointer(page), before)
        self.assertIsNone(page.js("zyphgenPage.failure"))

        page.press("enter")
        for answer in REQUEST[1:]:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        self.assertEqual(page.file_bytes("zyph_bbs.req"), native_request())


class BrowsersKeys(unittest.TestCase):
    def test_keys_the_pc_does_not_take_are_left_to_the_browser(self):
        page = fresh_page()
        to_menu(page)
        page.js("""window.seen = []; window.addEventListener('keydown', e => window.seen.push([e.key, e.defaultPrevented]));""")
        cases = [  # key, code, virtual key code, modifiers, kept from the browser
            ("F5", "F5", 116, 0, False),              # reload
            ("+", "Equal", 187, CTRL | SHIFT, False),  # zoom in
            ("-", "Minus", 189, CTRL, False),          # zoom out
            ("0", "Digit0", 48, CTRL, False),          # zoom back
            ("I", "KeyI", 73, CTRL | SHIFT, False),    # the browser's tools
            ("v", "KeyV", 86, CTRL, False),            # paste
            ("h", "KeyH", 72, CTRL, True),             # the PC's Ctrl+H
            ("e", "KeyE", 69, CTRL, True),             # and its Ctrl+E
            # The address bar, tabs, windows, reload, find, print, save; tab switch, history.
            ("l", "KeyL", 76, CTRL, False), ("t", "KeyT", 84, CTRL, False), ("n", "KeyN", 78, CTRL, False),
            ("w", "KeyW", 87, CTRL, False), ("r", "KeyR", 82, CTRL, False), ("f", "KeyF", 70, CTRL, False),
            ("p", "KeyP", 80, CTRL, False), ("s", "KeyS", 83, CTRL, False),
            ("Tab", "Tab", 9, CTRL, False),
            ("ArrowLeft", "ArrowLeft", 37, ALT, False), ("ArrowRight", "ArrowRight", 39, ALT, False),
            ("F1", "F1", 112, 0, True),
            ("F6", "F6", 117, 0, True),                # the page's: out to its controls
        ]
        for key, code, vk, modifiers, _ in cases:
            page._key(key, code, vk, "", modifiers)
        seen = page.js("window.seen")
        self.assertEqual([k for k, _ in seen], [c[0] for c in cases])
        for (key, _, _, _, kept), (_, prevented) in zip(cases, seen):
            with self.subTest(key):
                self.assertEqual(prevented, kept)

    def test_a_key_the_keyboard_map_lacks_arrives_as_its_text(self):
        # A remote desktop's or an on-screen keyboard's character: the key is named "\0" or
        # "Unidentified", and the character comes as the text input's.
        page = fresh_page()
        to_menu(page)
        page.type("3")
        page.type("M")
        page._key("\u0000", "", 0, "\u00fc", 0)
        page._key("Unidentified", "", 0, "\u00e9", 0)
        page.type("1\r")
        for answer in REQUEST[1:]:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        lines = page.file_bytes("zyph_bbs.req").split(b"\r\n")
        self.assertEqual(lines[2], b"bbs name       : M\x81\x821")

    def test_ctrl_v_pastes_through_the_browsers_own_paste(self):
        page = fresh_page()
        page.b.call("Browser.grantPermissions", permissions=["clipboardReadWrite", "clipboardSanitizedWrite"],
                    origin=test_page.server.url.rstrip("/"))
        to_menu(page)
        open_form(page, "3")
        self.assertEqual(page.js("navigator.clipboard.writeText('THE GRID\\nSYSOP\\n').then(() => 'ok')"), "ok")
        page.ctrl("v")
        for answer in ["5551234567\r", "c0\r", "c1\r", "c2\r", "c3\r", "c4\r"]:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        lines = page.file_bytes("zyph_bbs.req").split(b"\r\n")
        self.assertEqual(lines[2], b"bbs name       : THE GRID")
        self.assertEqual(lines[3], b"sops name      : SYSOP")

    def test_f6_leaves_the_screen_for_the_controls_and_comes_back(self):
        page = fresh_page()
        to_menu(page)
        page.press("f6")
        in_controls = "document.activeElement.closest('#below') !== null"
        self.assertTrue(page.js(in_controls))
        page.press("tab")  # the browser's Tab now: on along the page's controls
        self.assertTrue(page.js(in_controls))
        page.press("f6")
        self.assertEqual(page.js("document.activeElement.id"), "keys")
        page.type("4")  # back at the PC: the information page
        wait_for_screen(page, "7-info.xb", spare=1)


class Phone(unittest.TestCase):
    def test_a_tap_and_a_soft_keyboard_answer_every_field_of_a_form(self):
        phone = Browser(phone=(390, 844))
        try:
            page = fresh_page(phone)
            fits(self, page)
            page.js("document.activeElement.blur()")
            page.tap("#screen")
            self.assertEqual(page.js("document.activeElement.id"), "keys")
            wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
            page.insert_text("n")
            wait_for_screen(page, "1-intro.xb")
            page.insert_text(" ")
            wait_for_screen(page, "2-menu.xb")
            page.insert_text("3")
            for i, answer in enumerate(REQUEST):
                # The soft keyboard's letters come as text, or as an input method's word
                # once it is finished; its Enter as a key or, on the row of the PC's keys,
                # as a tap.
                if i == 1:
                    # An input method's word, typed as it grows, before it is finished.
                    for part in (answer[:1], answer[:2], answer[:3]):
                        compose(phone, part)
                    page.wait_for("document.getElementById('screen-text').children[8].textContent"
                                  ".endsWith('Sysops Name : SYS')", what="the word as it grows")
                    compose(phone, answer[:-1])
                if i == 4:
                    # A word the input method rewrites before it finishes it.
                    compose(phone, "cx")
                # What a soft keyboard sends before its text: a key with no name.
                phone.call("Input.dispatchKeyEvent", type="keyDown", key="Unidentified", windowsVirtualKeyCode=229)
                phone.call("Input.dispatchKeyEvent", type="keyUp", key="Unidentified", windowsVirtualKeyCode=229)
                page.insert_text(answer[:-1])
                if i == 3:
                    # A slip taken back and the line ended, as a soft keyboard's edits.
                    page.insert_text("x")
                    soft_edit(page, "deleteContentBackward")
                    soft_edit(page, "insertLineBreak")
                elif i % 2:
                    page.tap("#pad [data-key=Enter]")
                else:
                    page.press("enter")
            wait_for_screen(page, "2-menu.xb")
            self.assertEqual(page.file_bytes("zyph_bbs.req"), native_request())
            self.assertEqual(page.js("document.activeElement.id"), "keys")  # the keyboard stayed up
        finally:
            phone.close()

    def test_landscape_keeps_the_picture_and_the_keys_on_the_screen_and_ctrl_break_is_a_tap(self):
        phone = Browser(phone=(844, 390))
        try:
            page = fresh_page(phone)
            fits(self, page)
            to_menu(page)
            page.tap("#pad [data-key=Break]")
            page.wait_for("zyphgenPage.exitCode !== null", what="the end of the run")
            self.assertEqual(page.js("zyphgenPage.exitCode"), 255)
        finally:
            phone.close()


class Layout(unittest.TestCase):
    """The page within the window whatever is under the screen: a download offered, the
    status saying so, at desktop sizes and on a phone upright and on its side."""

    def check(self, page, size):
        page.js("""localStorage.setItem('zyphgen-answer-files', JSON.stringify([['Zyph_mem.APP', 'b2s='],
            ['zyph_bbs.req', 'b2s=']])); true""")
        page = fresh_page(page.b)
        page.wait_for("document.querySelectorAll('#files a').length === 2")
        shape = page.js("""(() => {
            const box = el => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
            const inside = el => { const r = el.getBoundingClientRect(), p = el.closest('#below') || document.body;
                                   const q = p.getBoundingClientRect();
                                   return r.top >= Math.max(0, q.top) - 0.5 && r.bottom <= Math.min(innerHeight, q.bottom) + 0.5; };
            const s = document.scrollingElement;
            return { width: innerWidth, height: innerHeight, scrollWidth: s.scrollWidth, scrollHeight: s.scrollHeight,
                     screen: box(document.getElementById('display')),
                     link: inside(document.querySelector('#files a')), status: inside(document.getElementById('status')) };
            })()""")
        self.assertLessEqual(shape["scrollHeight"], shape["height"], (size, shape))
        self.assertLessEqual(shape["scrollWidth"], shape["width"], (size, shape))
        left, top, right, bottom = shape["screen"]
        self.assertGreaterEqual(top, -0.5, (size, shape))
        self.assertLessEqual(bottom, shape["height"] + 0.5, (size, shape))
        self.assertTrue(shape["link"] and shape["status"], (size, shape))
        # Whole steps of 4 x 3 dots: crisp at any size.
        self.assertAlmostEqual((right - left) % 4, 0, delta=0.05, msg=(size, shape))
        self.assertAlmostEqual((right - left) * 3 / 4, bottom - top, delta=0.5, msg=(size, shape))
        page.js("localStorage.clear(); true")

    def test_desktop_sizes_with_a_download_have_no_overflow(self):
        b = test_page.browser
        try:
            for size in [(1280, 912), (1000, 657), (800, 500), (1920, 1080)]:
                with self.subTest(size=size):
                    b.call("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1],
                           deviceScaleFactor=1, mobile=False)
                    self.check(fresh_page(b), size)
        finally:
            b.call("Emulation.clearDeviceMetricsOverride")

    def test_a_phone_upright_and_on_its_side_with_a_download_has_no_overflow(self):
        for size in [(390, 844), (844, 340), (844, 390)]:
            with self.subTest(size=size):
                phone = Browser(phone=size)
                try:
                    page = fresh_page(phone)
                    self.check(page, size)
                    fits(self, fresh_page(phone))
                finally:
                    phone.close()


def compose(browser, text):
    """An input method's word as it stands, not yet finished."""
    browser.call("Input.imeSetComposition", text=text, selectionStart=len(text), selectionEnd=len(text))


def soft_edit(page, kind):
    """An edit a soft keyboard asks of the text box it types into."""
    page.js("""document.getElementById('keys').dispatchEvent(
        new InputEvent('beforeinput', { inputType: %s, bubbles: true, cancelable: true }))""" % json.dumps(kind))


def fits(test, page):
    """The whole picture and the PC's keys inside the viewport, nothing to scroll."""
    shape = page.js("""(() => {
        const box = id => { const r = document.getElementById(id).getBoundingClientRect();
                            return [r.left, r.top, r.right, r.bottom]; };
        const keys = [...document.querySelectorAll('#pad button')].map(b => b.getBoundingClientRect());
        return { screen: box('display'), pad: box('pad'), width: innerWidth, height: innerHeight,
                 scroll: document.scrollingElement.scrollTop,
                 smallest: Math.min(...keys.map(r => Math.min(r.width, r.height))),
                 coarse: matchMedia('(pointer: coarse)').matches }; })()""")
    test.assertTrue(shape["coarse"])
    for name in ("screen", "pad"):
        left, top, right, bottom = shape[name]
        test.assertGreaterEqual(left, 0, name)
        test.assertGreaterEqual(top, 0, name)
        test.assertLessEqual(right, shape["width"] + 0.5, name)
        test.assertLessEqual(bottom, shape["height"] + 0.5, name)
    left, top, right, bottom = shape["screen"]
    test.assertAlmostEqual((right - left) / (bottom - top), 4 / 3, delta=0.02)
    # Not a postage stamp: as wide as the keys leave room for, or as high as the window.
    test.assertTrue(right - left > shape["width"] * 0.55 or bottom - top > shape["height"] * 0.9, shape)
    test.assertGreaterEqual(shape["smallest"], 44)  # big enough to hit


def ax_texts(page):
    """Every name and value in the page's accessibility tree."""
    nodes = page.b.call("Accessibility.getFullAXTree")["nodes"]
    texts = []
    for node in nodes:
        for field in ("name", "value"):
            value = node.get(field, {}).get("value")
            if isinstance(value, str) and value.strip():
                texts.append(value)
    return texts


class ScreenReader(unittest.TestCase):
    def test_the_tree_holds_the_screens_text_and_announces_once_per_settle(self):
        page = fresh_page()
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        page.wait_for("zyphgenPage.announcements > 0")
        self.assertTrue(any("want some muzic" in t for t in ax_texts(page)), ax_texts(page))
        # No flood of block characters anywhere.
        self.assertFalse(any("\u2588\u2588" in t or "\u2580\u2580" in t for t in ax_texts(page)))
        # Every change of the live region, in order.
        page.js("""window.heard = []; new MutationObserver(() => {
            const t = document.getElementById('announce').textContent; if (t) window.heard.push(t); })
            .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });""")
        page.type("n")
        wait_for_screen(page, "1-intro.xb")
        page.type(" ")
        wait_for_screen(page, "2-menu.xb")
        time.sleep(0.3)
        heard = page.js("window.heard")
        self.assertEqual(sum("member application" in h for h in heard), 1, heard)  # not once per fade step
        self.assertTrue(any("member application" in t for t in ax_texts(page)))

        # A form: its screen, the field open first; of a key, only what the screen reader's own
        # echo cannot know.
        page.js("window.heard = []")
        page.type("3")
        page.wait_for("window.heard.length > 0")
        self.assertTrue(page.js("window.heard[0]").startswith("BBS Name, empty."), page.js("window.heard"))
        page.type("Q")
        page.press("backspace")
        page.wait_for("window.heard.length > 1")
        page.type("Q")
        page.press("enter")
        page.wait_for("window.heard.length > 2")
        time.sleep(0.3)
        self.assertEqual(page.js("window.heard.slice(1)"), ["deleted Q", "Sysops Name, empty"])

        # The screen in the tree: a text box that names the key that leaves it.
        screen = [n for n in page.b.call("Accessibility.getFullAXTree")["nodes"]
                  if n.get("name", {}).get("value") == "zyphgen's screen"]
        self.assertEqual([n["role"]["value"] for n in screen], ["textbox"])
        self.assertIn("F6 moves from the screen", screen[0]["description"]["value"])

    def test_a_paste_cut_short_says_how_much_did_not_fit(self):
        page = fresh_page()
        to_menu(page)
        page.type("3")
        page.wait_for("document.getElementById('announce').textContent.startsWith('BBS Name')")
        page.js("""window.heard = []; new MutationObserver(() => {
            const t = document.getElementById('announce').textContent; if (t) window.heard.push(t); })
            .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });""")
        page.js("""(() => { const data = new DataTransfer(); data.setData('text/plain', 'z'.repeat(70));
            document.getElementById('keys').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data })); })()""")
        page.wait_for("window.heard.length > 0")
        heard = page.js("window.heard")
        self.assertRegex(heard[0], r"^pasted (\d+), (\d+) did not fit: field full$")
        took, dropped = map(int, heard[0][len("pasted "):].split(" did")[0].split(", "))
        self.assertEqual(took + dropped, 70)
        self.assertGreater(took, 0)

    def test_axe_finds_no_serious_or_critical_violation(self):
        if not os.path.exists(AXE):
            self.skipTest(optional("axe-core is not installed (scripts/web.sh test installs it from npm)"))
        page = fresh_page()
        to_menu(page)
        with open(AXE) as f:
            page.js(f.read() + ";true")
        violations = page.js("""axe.run(document, { resultTypes: ['violations'] }).then(r =>
            r.violations.filter(v => v.impact === 'serious' || v.impact === 'critical')
                        .map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' ')).join(', ')))""")
        self.assertEqual(violations, [])


class Starts(unittest.TestCase):
    def test_a_strict_content_security_policy_runs_the_page(self):
        strict = Server(headers={"Content-Security-Policy": STRICT_CSP})
        b = test_page.browser
        # Whatever the policy refuses, from the first moment of the page.
        watch = b.call("Page.addScriptToEvaluateOnNewDocument", source="""window.refused = [];
            document.addEventListener('securitypolicyviolation', e => window.refused.push(e.violatedDirective));""")
        try:
            page = fresh_page(url=strict.url)
            to_menu(page)
            self.assertEqual(page.js("window.refused"), [])
            self.assertEqual(page.b.console_errors(), [])
            shape = page.js("""(() => { const c = document.getElementById('screen');
                return [c.clientWidth / c.clientHeight, getComputedStyle(c).imageRendering]; })()""")
            self.assertAlmostEqual(shape[0], 4 / 3, delta=0.01)
            self.assertIn(shape[1], ("pixelated", "crisp-edges"))

            # A form's answer file, downloaded as a visitor downloads it: the link clicked, the
            # browser's own download, the bytes on disk.
            open_form(page, "3")
            for answer in REQUEST:
                page.type(answer)
            wait_for_screen(page, "2-menu.xb")
            folder = tempfile.mkdtemp(prefix="zyphgen-downloads-")
            try:
                b.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
                page.js("document.querySelector('#files a').click()")
                path = os.path.join(folder, "zyph_bbs.req")
                deadline = time.monotonic() + 10
                while not os.path.exists(path) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(read_bytes(path), native_request())
                self.assertEqual(page.js("window.refused"), [])
            finally:
                b.call("Browser.setDownloadBehavior", behavior="default")
                shutil.rmtree(folder, ignore_errors=True)
        finally:
            b.call("Page.removeScriptToEvaluateOnNewDocument", identifier=watch["identifier"])
            strict.close()

    def test_a_page_that_cannot_start_says_why(self):
        no_wasm = Server(headers={"Content-Security-Policy": "default-src 'self'"})
        servers = [no_wasm]
        try:
            missing = {}
            for name in ("zyphgen.wasm", "zyphgen.js"):
                folder = tempfile.mkdtemp(prefix="zyphgen-site-")
                shutil.copytree(SITE, folder, dirs_exist_ok=True)
                os.remove(os.path.join(folder, name))
                servers.append(Server(folder))
                missing[name] = servers[-1].url
            for url, says in [(no_wasm.url, "'wasm-unsafe-eval'"),
                              ("file://" + os.path.join(SITE, "index.html"), "zyphgen.html"),
                              (missing["zyphgen.wasm"], "zyphgen.wasm, the program itself, could not be fetched"),
                              (missing["zyphgen.js"], "zyphgen.js, the program, did not load")]:
                with self.subTest(url):
                    page = Page(test_page.browser, url, starts=False)
                    if url.startswith("file:"):
                        # The site's modules cannot load from disk: the page's words in its
                        # markup stay, and appear (asked until the document has them: on a busy
                        # machine the old document may still be the one answering).
                        page.wait_for("""(() => { const p = document.getElementById('cannot-run');
                            return p !== null && !p.hidden && getComputedStyle(p).visibility === 'visible'; })()""",
                                      what="the words for a page that cannot run")
                        self.assertIn(says, page.js("document.getElementById('cannot-run').textContent"))
                        continue
                    page.wait_for("typeof zyphgenPage === 'object' && zyphgenPage.failure !== null",
                                  what="the reason")
                    self.assertIn(says, status(page))
                    self.assertFalse(page.js("document.getElementById('again').hidden"))
        finally:
            for each in servers:
                each.close()
                if each.folder != SITE:
                    shutil.rmtree(each.folder, ignore_errors=True)

    def test_the_single_file_served_under_a_strict_policy_says_why_it_cannot_run(self):
        folder = tempfile.mkdtemp(prefix="zyphgen-single-")
        shutil.copy(SINGLE, folder)
        strict = Server(folder, headers={"Content-Security-Policy": STRICT_CSP})
        try:
            page = Page(test_page.browser, strict.url + "zyphgen.html", starts=False)
            page.wait_for("document.readyState === 'complete'")
            time.sleep(0.5)
            words = page.js("""(() => { const p = document.getElementById('cannot-run');
                return !p.hidden && getComputedStyle(p).visibility === 'visible' ? p.textContent : null; })()""")
            self.assertIsNotNone(words)
            self.assertIn("Content-Security-Policy refuses scripts inside a page", " ".join(words.split()))
        finally:
            strict.close()
            shutil.rmtree(folder, ignore_errors=True)

    def test_the_single_file_page_works_from_disk(self):
        page = Page(test_page.browser, "file://" + SINGLE)
        page.wait_for("zyphgenPage.demoModuleReady", what="the demo module inside")
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        page.type("y")
        page.wait_for("zyphgenPage.audio && zyphgenPage.audio.state === 'running'", what="the music")
        wait_for_screen(page, "1-intro.xb")
        page.type(" ")
        wait_for_screen(page, "2-menu.xb")
        page.type("3")
        for answer in REQUEST:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        self.assertEqual(page.file_bytes("zyph_bbs.req"), native_request())

    def test_a_run_that_dies_says_what_happened_and_runs_again(self):
        page = fresh_page()
        to_menu(page)
        page.js("""zyphgenPage.module()._zyph_draw_frame = () => {
            throw new WebAssembly.RuntimeError('unreachable'); }; true""")
        page.type("4")
        page.wait_for("zyphgenPage.failure !== null", what="the failure")
        self.assertIn("stopped: unreachable", status(page))
        self.assertEqual(page.js("document.activeElement.id"), "again")
        # With no program to judge it, a module is not taken on trust.
        test_page.drop_file(page, "tune.mod", b"M.K." * 400)
        page.wait_for("document.getElementById('status').textContent.includes('could not be checked')")
        page.press("enter")
        page.wait_for("zyphgenPage.failure === null && zyphgenPage.exitCode === null")
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})


class Leaving(unittest.TestCase):
    def test_a_reload_mid_form_asks_first_and_offers_the_last_runs_files_after(self):
        page = fresh_page()
        to_menu(page)
        open_form(page, "3")
        for answer in REQUEST:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        written = page.file_bytes("zyph_bbs.req")
        page.type("1")
        page.type("HALF")
        page.b.dialogs.clear()
        # The test's own mark on this document, to know the reloaded one from it.
        page.js("window.leftBehind = true")
        try:
            page.b.call("Runtime.evaluate", expression="location.reload()", userGesture=True)
        except RuntimeError as e:  # the page may be gone before the answer comes
            if "navigated" not in str(e):
                raise
        self.assertEqual([d["type"] for d in page.b.dialogs], ["beforeunload"])
        page.wait_for("window.leftBehind === undefined", what="the reloaded document")
        page.wait_for_start()
        page.wait_for("zyphgenPage.files.has('zyph_bbs.req')", what="the last run's file")
        self.assertEqual(page.file_bytes("zyph_bbs.req"), written)
        self.assertIn("last run", status(page))

        # A new run's own file takes the place of the last run's.
        to_menu(page)
        open_form(page, "3")
        for answer in ["NEW\r"] + REQUEST[1:]:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        self.assertIn(b"NEW", page.file_bytes("zyph_bbs.req"))
        self.assertEqual(page.js("[...document.querySelectorAll('#files a')].map(a => a.textContent)"),
                         ["zyph_bbs.req"])


if __name__ == "__main__":
    unittest.main()
