#!/usr/bin/python3
"""Photographs the page at the menu in headless Chromium for the README:

  tools/web-screenshot/take-screenshot.py OUTPUT.png     (after scripts/web.sh build)"""

import base64
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))

from page import Browser, Page, Server  # noqa: E402
import test_page  # noqa: E402


def main():
    server, browser = Server(), Browser()
    try:
        browser.call("Emulation.setDeviceMetricsOverride", width=800, height=680, deviceScaleFactor=1, mobile=False)
        page = Page(browser, server.url)
        test_page.to_menu(page)
        page.type("3")
        page.type("THE GRID\r")
        page.type("OPERATOR\r")
        time.sleep(0.5)
        # With the cursor in its on phase, just turned on, so that it is in the picture.
        cursor = "getComputedStyle(document.getElementById('cursor')).visibility === 'visible'"
        page.wait_for("!(%s)" % cursor)
        page.wait_for(cursor)
        shot = browser.call("Page.captureScreenshot", format="png")
        with open(sys.argv[1], "wb") as f:
            f.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
