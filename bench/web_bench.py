#!/usr/bin/python3
"""Figures for the web page (build-web/site/, made by scripts/web.sh build), in Debian's
headless Chromium:

  weight         html + js + wasm as served, and gzip-compressed (the demo module aside)
  first picture  navigation start to the first picture drawn on the canvas, cache off
  fades          the intro's fade-out and the menu's fade-in, 128 waits of 3 ms: their
                 length against the sum of their waits
  at rest        the browser's CPU and the page's frames while the menu waits for a key
  blinking       the same at the music prompt, whose cursor blinks 8.75 times a second, what
                 each blink puts on the canvas, and beside it the browser's own cost of
                 showing and hiding a bare element as often on an empty page: the least any
                 blinking cursor can cost in this browser
  typing         100,000 key events and a 1 MiB paste: how fast the program takes them

  bench/web_bench.py [--loads N] [--idle S] [--start-only]

--start-only stops after the weight and the first picture: what a change to the page's size
needs to be weighed by. ZYPHGEN_SITE names another build of the site to measure.

It prints figures; it asserts nothing."""

import argparse
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the tests' support package
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))  # the page's tests' own waits

from support.browser import SITE, Browser, Page, Server  # noqa: E402
import test_page  # noqa: E402

def page_files():
    """What the page loads before its first picture: every file of the site but the demo
    module (its modules included)."""
    return sorted(name for name in os.listdir(SITE) if name.endswith((".html", ".css", ".js", ".wasm")))


def weight():
    total = packed = 0
    for name in page_files():
        with open(os.path.join(SITE, name), "rb") as f:
            data = f.read()
        size, small = len(data), len(gzip.compress(data, 9))
        total += size
        packed += small
        print("  %-16s %8.1f KB  %7.1f KB gzip" % (name, size / 1024, small / 1024))
    print("  %-16s %8.1f KB  %7.1f KB gzip   (goal: 250 KB, 100 KB gzip)" % ("page", total / 1024, packed / 1024))


def process_cpu_seconds(pid):
    """User + system time of a process and all its descendants, from /proc."""
    ticks = os.sysconf("SC_CLK_TCK")
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append((int(entry), int(fields[11]) + int(fields[12])))
    total, stack = 0, [pid]
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    total += int(fields[11]) + int(fields[12])
    while stack:
        for child, used in children.get(stack.pop(), []):
            total += used
            stack.append(child)
    return total / ticks


def idle_cpu(browser, seconds):
    """The browser's CPU over `seconds`, in per cent of a core."""
    before = process_cpu_seconds(browser.process.pid)
    start = time.monotonic()
    time.sleep(seconds)
    return 100 * (process_cpu_seconds(browser.process.pid) - before) / (time.monotonic() - start)


def page_idle(browser, page, seconds):
    """The browser's CPU over `seconds` and the frames the page drew meanwhile."""
    time.sleep(0.5)
    frames = page.js("zyphgenPage.frames")
    busy = idle_cpu(browser, seconds)
    return busy, page.js("zyphgenPage.frames") - frames


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loads", type=int, default=10)
    parser.add_argument("--idle", type=float, default=5.0)
    parser.add_argument("--start-only", action="store_true")
    args = parser.parse_args()

    print("== the page's weight")
    weight()
    server, browser = Server(), Browser()
    try:
        # The browser on its empty first page, before the page ever loads: what the page's
        # own figure at rest is held against. (Measured first, as a renderer that a later
        # navigation ends takes its CPU time out of the sum.)
        time.sleep(0.5)
        blank = None if args.start_only else idle_cpu(browser, args.idle)
        browser.call("Network.enable")
        browser.call("Network.setCacheDisabled", cacheDisabled=True)
        # The first picture is seen at the frame after the canvas first takes it: the time
        # of the animation frame asked for right after that put.
        browser.call("Page.enable")
        script = browser.call("Page.addScriptToEvaluateOnNewDocument", source="""(() => {
            const put = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function () {
              if (window.firstPutAt === undefined) {
                window.firstPutAt = performance.now();
                requestAnimationFrame(() => { window.firstFrameAt = performance.now(); });
              }
              return put.apply(this, arguments); }; })()""")
        firsts, puts = [], []
        for i in range(args.loads):
            page = Page(browser, server.url + "?load=%d" % i)
            firsts.append(page.wait_for("window.firstFrameAt", what="the first picture's frame"))
            puts.append(page.js("window.firstPutAt"))
        browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
        print("== first picture after the page starts loading, at its frame, %d loads, cache off" % args.loads)
        print("  median %.1f ms, slowest %.1f ms   (goal: at most 200 ms); the canvas put before it: median %.1f ms"
              % (statistics.median(firsts), max(firsts), statistics.median(puts)))
        if args.start_only:
            return

        page = Page(browser, server.url + "?fades")
        test_page.wait_for_screen(page, "0-music-prompt.xb", skip={test_page.PROMPT_CURSOR})
        page.type("n")
        test_page.wait_for_screen(page, "1-intro.xb")
        page.js("window.sleeps = []; zyphgenPage.onSleepEnded = (start, ms) => window.sleeps.push([start, ms, performance.now()]);")
        page.type(" ")
        test_page.wait_for_screen(page, "2-menu.xb")
        # The timer keeps the waits to a schedule and skips the host's sleep for one already
        # due, so fewer sleeps than waits are seen; the fades' waits are the shell's own,
        # 64 levels each at 3 ms.
        sleeps = page.js("window.sleeps")
        length = sleeps[-1][2] - sleeps[0][0]
        nominal = 2 * 64 * 3.0
        print("== the intro's fade-out and the menu's fade-in")
        print("  128 waits of 3 ms (%d host sleeps): %.1f ms for %.1f ms of waits, %.3f of their sum"
              "   (goal: at most 1.02)" % (len(sleeps), length, nominal, length / nominal))

        busy, drawn = page_idle(browser, page, args.idle)
        print("== at rest: the menu waiting for a key, %.0f s" % args.idle)
        print("  the browser's CPU %.2f %% of a core, %d frames drawn; on an empty page %.2f %%"
              "   (goal: nothing beyond the empty page's, no frames)" % (busy, drawn, blank))
        print("  (no DOS emulator's page measured beside it: none is at hand offline)")

        # A blinking cursor is an element of its own over the canvas: a blink puts nothing on
        # the canvas, and shows or hides that element.
        page = Page(browser, server.url + "?blinking")
        test_page.wait_for_screen(page, "0-music-prompt.xb", skip={test_page.PROMPT_CURSOR})
        page.js("""window.puts = []; const put = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, dx, dy, w, h) {
              window.puts.push(w === undefined ? [image.width, image.height] : [w, h]);
              return put.apply(this, arguments); };""")
        busy, drawn = page_idle(browser, page, args.idle)
        puts = page.js("window.puts")
        # The same number of turns a second, of a bare element on an empty page.
        interval = 1000.0 * args.idle / max(drawn, 1)
        browser.call("Page.navigate", url="about:blank")
        time.sleep(0.5)
        browser.evaluate("""(() => { const e = document.body.appendChild(document.createElement('div'));
            e.style.cssText = 'position:absolute;left:50%%;top:20%%;width:8px;height:2px;background:#aaa';
            setInterval(() => { e.style.visibility = e.style.visibility ? '' : 'hidden'; }, %f); })()""" % interval)
        time.sleep(0.5)
        bare = idle_cpu(browser, args.idle)
        print("== blinking: the music prompt's cursor, %.0f s" % args.idle)
        print("  the browser's CPU %.2f %% of a core, %d frames drawn, %d areas put on the canvas %s"
              "   (goal: at most 1 %%)" % (busy, drawn, len(puts), sorted(set(map(tuple, puts))) if puts else ""))
        print("  a bare element shown and hidden as often on an empty page: %.2f %%; the empty page at rest: %.2f %%"
              % (bare, blank))

        # A long day's typing: keys and pasted text at a full field, which takes them and
        # changes nothing, as fast as the page can hand them over.
        page = Page(browser, server.url + "?keys")
        test_page.to_menu(page)
        page.type("3")
        page.type("z" * 34)
        page.wait_for("zyphgenPage.pending() === 0")
        before = page.js("zyphgenPage.module().stackSave()")
        start = time.monotonic()
        page.js("""(() => { const k = document.getElementById('keys');
            for (let i = 0; i < 100000; i++)
              k.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', bubbles: true, cancelable: true }));
            })()""")
        page.wait_for("zyphgenPage.pending() === 0", timeout=120)
        keyed = time.monotonic() - start
        start = time.monotonic()
        page.js("""(() => { const data = new DataTransfer(); data.setData('text/plain', 'z'.repeat(1 << 20));
            document.getElementById('keys').dispatchEvent(
              new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true })); })()""")
        page.wait_for("zyphgenPage.pending() === 0", timeout=120)
        pasted = time.monotonic() - start
        moved = page.js("zyphgenPage.module().stackSave()") - before
        print("== 100,000 key events, then a 1 MiB paste, into a full field")
        print("  keys %.2f s (%.0f a second), paste %.2f s (%.0f characters a second); the C stack moved %d bytes"
              % (keyed, 100000 / keyed, pasted, (1 << 20) / pasted, moved))
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
