#!/usr/bin/python3
"""The page to keep: the site's index.html with its style, its script, the program (its wasm
inside, as the single-file link makes it) and the demo module inside, one file that runs
when opened from disk, where a page may fetch nothing.

  MakeSingleFile.py SITE_FOLDER SINGLE_ZYPHGEN_JS OUTPUT_HTML"""

import base64
import os
import sys


def inline_script(text):
    # Inside <script>, only "</script" ends the element; the glue and the page never need it
    # verbatim, so writing it as "<\/script" keeps the text's meaning.
    return "<script>\n" + text.replace("</script", "<\\/script") + "\n</script>"


def main():
    site, program, output = sys.argv[1:4]

    def read(name):
        with open(os.path.join(site, name), encoding="utf-8") as f:
            return f.read()

    html = read("index.html")
    with open(program, encoding="utf-8") as f:
        glue = f.read()
    demo_path = os.path.join(site, "demo.mod")
    demo = ""
    if os.path.exists(demo_path):
        with open(demo_path, "rb") as f:
            demo = base64.b64encode(f.read()).decode("ascii")

    replacements = [
        ('<link rel="preload" href="zyphgen.wasm" as="fetch" type="application/wasm" crossorigin>\n', ""),
        ('<link rel="stylesheet" href="zyphgen-page.css">', "<style>\n" + read("zyphgen-page.css") + "</style>"),
        ('<script src="zyphgen.js" defer></script>',
         '<script type="application/octet-stream" id="demo-module">' + demo + "</script>\n" + inline_script(glue)),
        ('<script src="zyphgen-page.js" defer></script>', inline_script(read("zyphgen-page.js"))),
    ]
    for old, new in replacements:
        if old not in html:
            sys.exit("index.html no longer holds %r" % old)
        html = html.replace(old, new)
    with open(output + ".part", "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
