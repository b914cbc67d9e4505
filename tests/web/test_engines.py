"""The page in Firefox ESR and WebKitGTK beside Chromium: the walk from the music prompt to
the end of the run, a form's download byte for byte as the native program writes it, and
the ways a start fails said in the page's words."""

import os
import shutil
import tempfile
import time
import unittest

from support import engines
from support.browser import SITE, Server
from support.clients import needs
from test_page import PROMPT_CURSOR, wait_for_screen
from test_visitors import REQUEST, native_request


def setUpModule():
    if not os.path.exists(os.path.join(SITE, "index.html")):
        raise unittest.SkipTest("the page is not built in %s (scripts/web.sh build makes it)" % SITE)


class InEngine:
    engine_class = None

    @classmethod
    def setUpClass(cls):
        cls.engine = cls.engine_class()
        cls.servers = []

    @classmethod
    def tearDownClass(cls):
        cls.engine.close()

    def server(self, folder=SITE, headers=None):
        s = Server(folder, headers=headers, probe=self.engine.needs_probe_from_server)
        self.addCleanup(s.close)
        return s

    def open(self, url):
        return engines.EnginePage(self.engine, url + "?" + str(time.monotonic()))

    def test_the_walk_and_a_forms_download_byte_for_byte(self):
        page = self.open(self.server().url)
        page.wait_for_start()
        wait_for_screen(page, "0-music-prompt.xb", skip={PROMPT_CURSOR}, timeout=15)
        page.type("n")
        wait_for_screen(page, "1-intro.xb", timeout=15)
        page.type(" ")
        wait_for_screen(page, "2-menu.xb", timeout=15)
        page.type("3")
        for answer in REQUEST:
            page.type(answer)
        wait_for_screen(page, "2-menu.xb", timeout=15)
        self.assertEqual(page.file_bytes("zyph_bbs.req"), native_request())
        # The reader's view leads the menu with its entries.
        self.assertTrue(page.js("document.getElementById('announce').textContent").startswith("1 member application"))
        page.type("x")
        page.wait_for("zyphgenPage.exitCode !== null", what="the end of the run")
        self.assertEqual(page.js("zyphgenPage.exitCode"), 0)

    def test_a_start_that_fails_says_why_in_the_pages_words(self):
        cases = [(self.server(headers={"Content-Security-Policy": "default-src 'self'"}).url, "'wasm-unsafe-eval'")]
        for name, says in (("zyphgen.wasm", "zyphgen.wasm, the program itself, could not be fetched"),
                           ("zyphgen.js", "zyphgen.js, the program, did not load")):
            folder = tempfile.mkdtemp(prefix="zyphgen-site-")
            self.addCleanup(shutil.rmtree, folder, True)
            shutil.copytree(SITE, folder, dirs_exist_ok=True)
            os.remove(os.path.join(folder, name))
            cases.append((self.server(folder).url, says))
        for url, says in cases:
            with self.subTest(url=url, says=says):
                page = self.open(url)
                page.wait_for("typeof zyphgenPage === 'object' && zyphgenPage.failure !== null", what="the reason")
                self.assertIn(says, page.js("document.getElementById('status').textContent"))
                self.assertFalse(page.js("document.getElementById('again').hidden"))


@needs("firefox-esr", package="firefox-esr")
class InFirefox(InEngine, unittest.TestCase):
    engine_class = engines.Firefox


@needs("WebKitWebDriver", "Xvfb", package="webkit2gtk-driver")
class InWebKit(InEngine, unittest.TestCase):
    engine_class = engines.WebKit


if __name__ == "__main__":
    unittest.main()
