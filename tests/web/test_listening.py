"""What a blind visitor hears: the page in a shown Chromium with Orca reading it through
espeak-ng (listener.Desk), typed at with xdotool as a person types, Orca's speech read from
its debug log. The checks are about what a listener hears, measured in seconds of speech
at espeak-ng's default rate."""

import os
import re
import time
import unittest

from support import listener
from support.browser import SITE, Page, Server
from support.clients import needs


def setUpModule():
    if not os.path.exists(os.path.join(SITE, "index.html")):
        raise unittest.SkipTest("the page is not built in %s (scripts/web.sh build makes it)" % SITE)


# Four letters or more, each alone: a word spelled out.
SPELLED = re.compile(r"(?:\b\w\b ){3,}\b\w\b")


def texts(utterances):
    return [u.text for u in utterances]


def spoken_by_the_page(utterances):
    """What was said of the page, not Orca's echo of the keys that were pressed."""
    return [u.text for u in utterances if not u.echo]


@needs("orca", "Xvfb", "xdotool", "unshare", "nsenter", "dbus-daemon", "speech-dispatcher", package="orca")
class WithOrca(unittest.TestCase):
    def setUp(self):
        self.desk = listener.Desk()
        self.addCleanup(self.desk.close)
        self.server = Server()
        self.addCleanup(self.server.close)
        self.page = Page(self.desk.browser, self.server.url)
        # Into the page as a person does: a click on the screen.
        self.desk.xdotool("mousemove", "500", "300", "click", "1")
        time.sleep(1.5)

    def hear(self, keys, delay=250):
        """What Orca says from typing `keys` (xdotool key names: XTest's keys, as a keyboard
        gives them) until it has been quiet for a moment, as listener.Utterance."""
        return listener.hear(self.desk, keys, delay)

    def heard_before(self, utterances, words):
        """The seconds of speech before `words` are heard, or None if they never are."""
        spoken = []
        for text in texts(utterances):
            at = text.find(words)
            if at >= 0:
                return listener.seconds_to_hear(spoken + [text[:at]])
            spoken.append(text)
        return None

    def test_the_menu_the_closing_screen_and_a_form_as_heard(self):
        self.hear(["n"])
        menu = self.hear(["space"])
        before = self.heard_before(menu, "1 member application")
        self.assertIsNotNone(before, menu)
        self.assertLessEqual(before, 3, menu)
        for text in texts(menu):
            self.assertIsNone(SPELLED.search(text), text)

        # A form: each field by its own label, never the other column's.
        form = self.hear(["1"])
        self.assertTrue(any(t.startswith("alias, empty") for t in texts(form)), form)

        # Each typed character heard once: Orca hears the keys itself, as on a desktop, and
        # its key echo says them; the page says nothing of a key the field took.
        mark = self.desk.mark()
        typed = self.hear(["M", "1"], delay=700)
        self.assertEqual([k for k in self.desk.keys_since(mark) if k in ("M", "1")], ["M", "1"])
        self.assertEqual([u.text for u in typed if u.text in ("M", "1")], ["M", "1"], typed)
        self.assertEqual([u.text for u in typed if not u.echo], [], typed)
        # Backspace: Orca names the key, the page says what it took back (which the echo
        # cannot know), never the bare letter, which would sound typed; in an empty field,
        # that nothing was.
        self.assertEqual([(u.text, u.echo) for u in self.hear(["BackSpace"])],
                         [("backspace", True), ("deleted 1", False)])
        self.assertEqual(spoken_by_the_page(self.hear(["Return"])), ["realname, empty"])
        self.assertEqual([(u.text, u.echo) for u in self.hear(["BackSpace"])],
                         [("backspace", True), ("nothing to delete", False)])
        moved = self.hear(["Return"] * 7 + ["Tab"])
        for text in texts(moved):
            self.assertNotIn("alias", text)

    def test_the_closing_screen_is_heard_within_10_seconds(self):
        self.hear(["n"])
        self.hear(["space"])
        closing = self.hear(["Escape"])
        before = self.heard_before(closing, "please give all the answer files new names")
        self.assertIsNotNone(before, closing)
        self.assertLessEqual(before, 10, closing)
        for text in texts(closing):
            self.assertIsNone(SPELLED.search(text), text)


if __name__ == "__main__":
    unittest.main()
