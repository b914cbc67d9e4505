"""The page in headless Chromium: its picture against the VGA's rules, a fade, the forms'
downloads against the native program's files, the ways a run ends, and the sound."""

import json
import os
import time
import unittest

from support.browser import SITE, Browser, Page, Server, CTRL, SHIFT
from support import vga
from support.harness import KEYS, Session, read_bytes  # the native program's harness

PROMPT_CURSOR = (45, 4)  # zero-based: the answer cell, where the program puts the cursor


def setUpModule():
    global server, browser
    if not os.path.exists(os.path.join(SITE, "index.html")):
        raise unittest.SkipTest("the page is not built in %s (scripts/web.sh build makes it)" % SITE)
    server = Server()
    browser = Browser()


def tearDownModule():
    browser.close()
    server.close()


def fresh_page(b=None, url=None):
    """The page loaded anew, in `b` (the module's browser unless given), from `url`."""
    return Page(b or browser, (url or server.url) + "?" + str(time.monotonic()))


def wait_for_screen(page, image, timeout=5.0, skip=(), spare=0):
    """Waits until every cell of `image` (but `skip`, and `spare` cells anywhere) is on the
    canvas exactly; returns the picture, or fails with the first cell that differs."""
    deadline = time.monotonic() + timeout
    while True:
        picture = page.pixels()
        wrong = vga.wrong_cells(picture.rgb, image, skip)
        if len(wrong) <= spare:
            return picture
        if time.monotonic() > deadline:
            raise AssertionError("%s: %d cells differ, the first at %s" % (image, len(wrong), wrong[0]))
        time.sleep(0.05)


def open_form(page, key):
    """Types a form's key on the menu and waits until the menu begins to give way to it:
    until then the menu on the canvas is the one before the form, not the one after."""
    page.type(key)
    deadline = time.monotonic() + 5
    while not vga.wrong_cells(page.pixels().rgb, "2-menu.xb"):
        if time.monotonic() > deadline:
            raise AssertionError("the menu stayed after %r" % key)
        time.sleep(0.02)


def to_menu(page):
    wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
    page.type("n")
    page.type(" ")
    wait_for_screen(page, "2-menu.xb")


class Picture(unittest.TestCase):
    def test_prompt_is_the_vga_picture_of_its_screen_and_the_cursor_blinks(self):
        page = fresh_page()
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        self.assertLess(page.js("zyphgenPage.firstPictureAt"), 2000)

        # The PC's underline, scan lines 13 and 14, in the cell's colour, on and off.
        column, row = PROMPT_CURSOR
        ch, attribute = vga.screen_image("0-music-prompt.xb")[row * 80 + column]
        self.assertEqual(ch, 0x20)
        fg, bg = vga.colour(attribute & 15), vga.colour(attribute >> 4)
        seen = set()
        # Both looks come within a blink, but a busy machine may read few whole pictures.
        deadline = time.monotonic() + 6
        while len(seen) < 2 and time.monotonic() < deadline:
            cell = page.pixels().cell(column, row)
            self.assertEqual(cell[12], vga.cell_pixels(ch, attribute)[12])
            underline = cell[13][:8] + cell[14][:8]
            self.assertIn(set(underline), ({fg}, {bg}))
            seen.add(underline[0])
            time.sleep(0.03)
        self.assertEqual(seen, {fg, bg})

        # Shown at 4:3, crisp.
        shape = page.js("""(() => { const c = document.getElementById('screen');
            return [c.clientWidth, c.clientHeight, getComputedStyle(c).imageRendering]; })()""")
        self.assertAlmostEqual(shape[0] / shape[1], 4 / 3, delta=0.01)
        self.assertIn(shape[2], ("pixelated", "crisp-edges"))

    def test_fade_in_passes_intermediate_colours_and_ends_exact(self):
        page = fresh_page()
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        page.type("n")
        wait_for_screen(page, "1-intro.xb")
        # A lit dot of the menu's brightest colour, sampled at every frame through the fades.
        menu = vga.screen_image("2-menu.xb")
        index = max(range(2000), key=lambda i: (any(vga.GLYPHS[menu[i][0]]), sum(vga.colour(menu[i][1] & 15))))
        ch, attribute = menu[index]
        line, x = next((l, x) for l in range(16) for x in range(8) if vga.GLYPHS[ch][l] & (0x80 >> x))
        px, py = (index % 80) * 9 + x, (index // 80) * 16 + line
        page.js("""(() => { window.samples = []; const ctx = document.getElementById('screen').getContext('2d');
            const take = () => { window.samples.push(Array.from(ctx.getImageData(%d, %d, 1, 1).data.slice(0, 3)));
                                 if (window.samples.length < 240) requestAnimationFrame(take); };
            requestAnimationFrame(take); })()""" % (px, py))
        page.type(" ")
        wait_for_screen(page, "2-menu.xb")
        page.wait_for("window.samples.length >= 60")
        samples = [tuple(s) for s in page.js("window.samples")]
        final = vga.colour(attribute & 15)
        self.assertEqual(samples[-1], final)
        between = [s for s in samples if s != final and any(0 < v < f for v, f in zip(s, final) if f)]
        self.assertGreaterEqual(len(set(between)), 3, samples)

    def test_mid_fade_every_colour_is_its_dac_level_as_the_vga_shows_it(self):
        # A whole picture read back takes a while, so a busy machine sees only a few levels
        # of one 768 ms fade: the closing screen is faded in again by new runs until three
        # levels between black and full have been held against the VGA's picture.
        levels = set()
        for _ in range(4):
            page = fresh_page()
            to_menu(page)
            page.type("x")  # the closing screen: shown at black, then faded in at 12 ms a step
            shots = []
            while page.js("zyphgenPage.exitCode") is None and len(shots) < 200:
                shots.append(page.pixels())
            # After the menu's last pictures, each one the closing screen at a level of the
            # fade; the cursor's cell aside, in either phase of its blink.
            while vga.shows(shots[0].at, "2-menu.xb", rgb=shots[0].rgb):
                shots.pop(0)
            cursor = page.js("zyphgenPage.module()._zyph_cursor()")
            cell = cursor if cursor >= 0 else -1 - cursor
            for shot in shots:
                levels.add(vga.fade_level(shot.at, "6-closing.xb", {(cell % 80, cell // 80)}, levels, rgb=shot.rgb))
            if len(levels - {0, 63}) >= 3:
                break
        self.assertGreaterEqual(len(levels - {0, 63}), 3, sorted(levels))

# The keys of a run through all three forms: text, or a key's name.
FORM_ANSWERS = {
    "1": ["M\u00fcller\r", "BAD", "backspace", "D\r", "5551234567\r"] + ["a%d\r" % i for i in range(13)] ,
    "2": ["THE GRID\r"] + ["b%d\r" % i for i in range(11)],
    "3": ["OPERATOR\r", "\r", "5551234567\r"] + ["c%d\r" % i for i in range(5)],
}
FILES = ["Zyph_mem.APP", "zyph_bbs.APP", "zyph_bbs.req"]


def form_keys():
    for choice, answers in FORM_ANSWERS.items():
        yield choice
        yield from answers


class Forms(unittest.TestCase):
    def test_every_form_downloads_the_bytes_the_native_program_writes(self):
        native = {}
        with Session() as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send(["n", " "])
            s.wait_text(16, 14, "[ 1 ]  member application")
            for key in form_keys():
                s.send(KEYS[key] if key in KEYS else key.encode(), pause=0.03)
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            for name in FILES:
                native[name] = read_bytes(os.path.join(s.folder, name))

        page = fresh_page()
        to_menu(page)
        for key in form_keys():
            if key == "backspace":
                page.press("backspace")
            else:
                page.type(key)
        wait_for_screen(page, "2-menu.xb")
        page.type("x")
        page.wait_for("zyphgenPage.exitCode !== null", what="the end of the run")
        self.assertEqual(page.js("zyphgenPage.exitCode"), 0)
        for name in FILES:
            with self.subTest(name):
                self.assertIn(b"\r\n", native[name])
                self.assertEqual(page.file_bytes(name), native[name])
        self.assertIn(b"M\x81ller", native["Zyph_mem.APP"])
        self.assertEqual(page.js("[...document.querySelectorAll('#files a')].map(a => a.download).sort()"),
                         sorted(FILES))

    def test_pasted_text_is_typed_and_a_field_ends_at_its_line_end(self):
        page = fresh_page()
        to_menu(page)
        open_form(page, "3")
        page.js("""(() => { const data = new DataTransfer(); data.setData('text/plain', 'THE GRID\\nSYSOP\\r\\n');
            document.getElementById('keys').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data })); })()""")
        for _ in range(6):
            page.press("enter")
        wait_for_screen(page, "2-menu.xb")
        data = page.file_bytes("zyph_bbs.req")
        lines = data.split(b"\r\n")
        self.assertEqual(lines[2], b"bbs name       : THE GRID")
        self.assertEqual(lines[3], b"sops name      : SYSOP")


class KeptFiles(unittest.TestCase):
    """The page starts whatever the browser's storage holds for it."""

    STORE = "zyphgen-answer-files"

    def tearDown(self):
        page = fresh_page()
        page.js("localStorage.clear(); true")

    def stored(self, page, value):
        """The page loaded anew with `value` as its kept files."""
        page.js("localStorage.setItem(%s, %s); true" % (json.dumps(self.STORE), json.dumps(value)))
        return fresh_page()

    def test_a_malformed_entry_is_skipped_and_taken_out_and_the_page_starts(self):
        good = ["kept.req", "b2s="]  # "ok"
        for bad in ([5], [None], [["a", "!!!"]], [["a"]], [[1, "b2s="]], [["../x", "b2s="]], {"a": 1}):
            with self.subTest(bad=bad):
                page = fresh_page()
                entries = (bad + [good]) if isinstance(bad, list) else bad
                page = self.stored(page, json.dumps(entries))
                wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
                links = page.js("[...document.querySelectorAll('#files a')].map(a => a.download)")
                if isinstance(bad, list):
                    self.assertEqual(links, ["kept.req"])
                    self.assertEqual(page.file_bytes("kept.req"), b"ok")
                    self.assertEqual(json.loads(page.js("localStorage.getItem(%s)" % json.dumps(self.STORE))), [good])
                else:
                    self.assertEqual(links, [])
                    self.assertIsNone(page.js("localStorage.getItem(%s)" % json.dumps(self.STORE)))
        # Not JSON at all.
        page = self.stored(fresh_page(), "[[")
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        self.assertIsNone(page.js("localStorage.getItem(%s)" % json.dumps(self.STORE)))

    def test_a_full_storage_is_said_and_the_file_still_offered(self):
        page = fresh_page()
        # An older run's file kept, then the storage filled to its quota.
        page = self.stored(page, json.dumps([["zyph_bbs.req", "b2xk"]]))
        filled = page.js("""(() => { const block = 'x'.repeat(256 * 1024); let i = 0;
            try { for (;;) localStorage.setItem('filler' + i++, block); } catch (e) {}
            for (const size of [1024, 16, 1]) {
              const small = 'x'.repeat(size);
              try { for (;;) localStorage.setItem('filler' + i++, small); } catch (e) {}
            }
            return i; })()""")
        self.assertGreater(filled, 1)
        to_menu(page)
        page.type("3")
        for answer in ["FULL\r", "SYSOP\r", "5551234567\r", "c0\r", "c1\r", "c2\r", "c3\r", "c4\r"]:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb")
        status = page.js("document.getElementById('status').textContent")
        self.assertIn("zyph_bbs.req is ready to download", status)
        self.assertIn("storage for this site is full", status)
        self.assertIn(b"FULL", page.file_bytes("zyph_bbs.req"))
        # The older run's file is not left to be offered as this run's.
        self.assertIsNone(page.js("localStorage.getItem(%s)" % json.dumps(self.STORE)))


class Ends(unittest.TestCase):
    def test_ctrl_c_ends_with_255_shown_and_run_again_starts_afresh(self):
        page = fresh_page()
        to_menu(page)
        page.ctrl("c")
        page.wait_for("zyphgenPage.exitCode !== null", what="the end of the run")
        self.assertEqual(page.js("zyphgenPage.exitCode"), 255)
        self.assertIn("255", page.js("document.getElementById('status').textContent"))
        self.assertFalse(page.js("document.getElementById('again').hidden"))
        # The last picture stays: the menu, with "^C" where the cursor stood.
        frames = page.js("zyphgenPage.frames")
        time.sleep(0.3)
        self.assertEqual(page.js("zyphgenPage.frames"), frames)
        picture = wait_for_screen(page, "2-menu.xb", spare=2)
        menu = vga.screen_image("2-menu.xb")
        changed = [i for i in range(2000) if picture.cell(i % 80, i // 80) != vga.cell_pixels(*menu[i])]
        self.assertEqual(len(changed), 2)
        for index, ch in zip(changed, "^C"):
            self.assertTrue(any(picture.cell(index % 80, index // 80) == vga.cell_pixels(ord(ch), a)
                                for a in range(128)), "%r at cell %d" % (ch, index))
        page.press("enter")  # the focused button
        page.wait_for("zyphgenPage.exitCode === null", what="a new run")
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})

    def test_esc_leaves_through_the_closing_screen_and_pause_is_break(self):
        for key, code in [("esc", 0), ("pause", 255)]:
            with self.subTest(key):
                page = fresh_page()
                to_menu(page)
                page.press(key)
                page.wait_for("zyphgenPage.exitCode !== null", what="the end of the run")
                self.assertEqual(page.js("zyphgenPage.exitCode"), code)
                if code == 0:
                    wait_for_screen(page, "6-closing.xb", spare=1)  # the cursor's cell

    def test_a_failed_file_ends_with_the_runtime_errors_code_and_no_link(self):
        page = fresh_page()
        to_menu(page)
        # A folder where the answer file would go: DOS's access denied, code 5.
        page.js("zyphgenPage.module().FS.mkdir('/zyphgen/Zyph_mem.APP') && true")
        page.type("1")
        page.wait_for("zyphgenPage.exitCode !== null", what="the end of the run")
        self.assertEqual(page.js("zyphgenPage.exitCode"), 5)
        self.assertEqual(page.js("document.querySelectorAll('#files a').length"), 0)

    def test_menu_waits_without_frames_timers_or_repaints_and_keeps_the_keys(self):
        page = fresh_page()
        to_menu(page)
        time.sleep(0.5)
        frames = page.js("zyphgenPage.frames")
        # The key box's caret, unseen, blinking would have the compositor take a new picture
        # at each of its turns, two a second.
        self.assertLessEqual(layer_trees_shown(page, 2.5), 1)
        self.assertEqual(page.js("zyphgenPage.frames"), frames)
        # Still the box that takes the keys, a soft keyboard's text among them.
        self.assertEqual(page.js("document.activeElement.id"), "keys")
        page.insert_text("4")
        deadline = time.monotonic() + 5
        while not vga.wrong_cells(page.pixels().rgb, "2-menu.xb"):
            self.assertLess(time.monotonic(), deadline, "the menu stayed after a soft keyboard's 4")
            time.sleep(0.02)


def layer_trees_shown(page, seconds):
    """How many new pictures of the page the compositor put up over `seconds`, from the
    browser's own trace."""
    b = page.b
    b.events.clear()
    b.call("Tracing.start", categories="devtools.timeline,disabled-by-default-devtools.timeline.frame",
           transferMode="ReportEvents")
    time.sleep(seconds)
    b.call("Tracing.end")
    deadline = time.monotonic() + 10
    while not any(e.get("method") == "Tracing.tracingComplete" for e in b.events):
        if time.monotonic() > deadline:
            raise AssertionError("the browser's trace never ended")
        b.call("Runtime.evaluate", expression="0")
        time.sleep(0.05)
    return sum(1 for e in b.events if e.get("method") == "Tracing.dataCollected"
               for event in e["params"]["value"] if event.get("name") == "ActivateLayerTree")


def drop_file(page, name, data):
    page.js("""(() => { const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(%s)], %s));
        window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true })); })()"""
            % (json.dumps(list(data)), json.dumps(name)))


class Sound(unittest.TestCase):
    def test_y_makes_a_running_audio_context_and_n_none(self):
        page = fresh_page()
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        page.type("n")
        wait_for_screen(page, "1-intro.xb")
        self.assertEqual(page.js("zyphgenPage.audioContexts"), 0)
        self.assertIsNone(page.js("zyphgenPage.audio && zyphgenPage.audio.state"))

        page = fresh_page()
        page.wait_for("zyphgenPage.demoModuleReady", what="the demo module")
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        page.type("y")
        page.wait_for("zyphgenPage.audio && zyphgenPage.audio.state === 'running'", what="running audio")
        self.assertEqual(page.js("zyphgenPage.audioContexts"), 1)
        # The music plays: the processor keeps pulling frames that are not silence.
        page.wait_for("zyphgenPage.loudestSample > 0.01", what="music in the output")

    def test_a_dropped_file_is_checked_as_a_module_and_only_a_module_is_taken(self):
        page = fresh_page()
        page.wait_for("zyphgenPage.demoModuleReady", what="the demo module")
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR})
        demo = page.js("(async () => Array.from(new Uint8Array(await (await fetch('demo.mod')).arrayBuffer())))()")
        status = "document.getElementById('status').textContent"
        for name, data, says in [
            ("empty.mod", b"", "empty.mod is an empty file, not a 4-channel ProTracker module."),
            ("notes.mod", b"not a module at all\n" * 100, "notes.mod is text, not a 4-channel ProTracker module."),
            ("noise.mod", bytes(range(256)) * 8, "noise.mod is not a 4-channel ProTracker module."),
            ("short.mod", bytes(demo[:1500]), "short.mod is cut short"),
        ]:
            with self.subTest(name):
                drop_file(page, name, data)
                page.wait_for("%s.startsWith(%s)" % (status, json.dumps(says)), what=says)
                self.assertIn("Y plays the demo module.", page.js(status))
        # A module bigger than the PC's free memory: every instrument at its longest.
        page.js("""(async () => { const demo = new Uint8Array(await (await fetch('demo.mod')).arrayBuffer());
            const big = new Uint8Array(4 << 20); big.set(demo.subarray(0, 1084));
            for (let i = 0; i < 31; i++) { big[20 + 30 * i + 22] = 0xFF; big[20 + 30 * i + 23] = 0xFF; }
            const data = new DataTransfer(); data.items.add(new File([big], 'big.mod'));
            window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
            })()""")
        page.wait_for("%s.startsWith('big.mod is a 4-channel ProTracker module of')" % status)
        self.assertIn("more than the 573440 bytes of the PC's free memory", page.js(status))
        drop_file(page, "tune.mod", bytes(demo))
        page.wait_for("%s === 'tune.mod is the music for Y.'" % status)
        page.type("y")
        page.wait_for("zyphgenPage.audio && zyphgenPage.audio.state === 'running'", what="running audio")

    def test_the_speaker_without_music_is_a_short_beep(self):
        page = fresh_page()
        to_menu(page)
        page.type("3")
        page.press("backspace")  # nothing to take back: the editor's tone
        page.wait_for("zyphgenPage.audioContexts === 1", what="a beep")
        self.assertIsNone(page.js("zyphgenPage.audio"))


if __name__ == "__main__":
    unittest.main()
