#!/usr/bin/python3
"""The page's script and the page to keep.

  MakeSingleFile.py join MODULES_FOLDER OUTPUT_JS [TERSER]
      the page's ES modules (zyphgen-page.js and what it imports) joined into one module, which
      the site serves: one request instead of a chain of imports, whose round trips put the
      first picture later; minified by TERSER when given (the page loads all of it before
      its first picture).
  MakeSingleFile.py css INPUT_CSS OUTPUT_CSS
      the page's style without its comments and layout whitespace.
  MakeSingleFile.py page SITE_FOLDER SINGLE_ZYPHGEN_JS OUTPUT_HTML
      the site's index.html with its style, that script, the program (its wasm inside, as the
      single-file link makes it) and the demo module inside: one file that runs when opened
      from disk, where a page may fetch nothing."""

import base64
import os
import re
import subprocess
import sys

ENTRY = "zyphgen-page.js"
IMPORT = re.compile(r"^import\s*\{[^}]*\}\s*from\s*'\./([\w.-]+\.js)';\s*$", re.M)
EXPORT = re.compile(r"^export (?=(const|let|function|class|async function) )", re.M)
DECLARATION = re.compile(r"^(?:const|let|function|class|async function)\s+(\w+)", re.M)

# What the kept file says where its scripts cannot run: served by a site whose policy
# refuses what is inline, it shows only its markup.
SINGLE_CANNOT_RUN = (
    '<p id="cannot-run">zyphgen runs in the page as a program of its own, and its scripts did not\n'
    "    run here. This is the page made to be kept, with its program inside: it runs when opened\n"
    "    from disk. A site whose Content-Security-Policy refuses scripts inside a page cannot run it;\n"
    "    such a site serves the page's own folder instead. A browser with JavaScript or WebAssembly\n"
    "    turned off runs neither.</p>")


def inline_script(text, kind=""):
    # Inside <script>, only "</script" ends the element; the glue and the page never need it
    # verbatim, so writing it as "<\/script" keeps the text's meaning.
    return "<script%s>\n" % kind + text.replace("</script", "<\\/script") + "\n</script>"


def joined_modules(read):
    """The modules the entry imports, each once, before those that import them, as one module:
    their imports gone (every name is then in the one scope) and their exports plain."""
    order, seen = [], set()

    def visit(name, path):
        if name in path:
            sys.exit("the page's modules import each other in a circle: " + " -> ".join(path + [name]))
        if name in seen:
            return
        seen.add(name)
        text = read(name)
        if re.search(r"^import\s*\{[^}]*\bas\b", text, re.M):
            sys.exit(name + " renames what it imports, which one scope cannot hold")
        for dependency in IMPORT.findall(text):
            visit(dependency, path + [name])
        order.append((name, text))

    visit(ENTRY, [])
    declared = {}
    parts = []
    for name, text in order:
        body = EXPORT.sub("", IMPORT.sub("", text))
        for declaration in DECLARATION.findall(body):
            if declaration in declared:
                sys.exit("%s and %s both declare %s, which one scope cannot hold" % (declared[declaration], name, declaration))
            declared[declaration] = name
        if re.search(r"^\s*(import|export)\b", body, re.M):
            sys.exit(name + " has an import or export this joining does not read")
        parts.append("// " + name + "\n" + body.strip() + "\n")
    return [name for name, _ in order], "\n".join(parts)


def write(output, text):
    with open(output + ".part", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(output + ".part", output)


def minified(text, terser):
    """The module with its names mangled and its code compressed: its scope is its own, so
    every name in it may change; property names stay (the program's runtime and the page's
    elements are reached through them)."""
    done = subprocess.run([terser, "--module", "--compress", "passes=2", "--mangle"], input=text,
                          capture_output=True, text=True, encoding="utf-8")
    if done.returncode != 0 or not done.stdout.strip():
        sys.exit("terser could not minify the page's script:\n" + done.stderr)
    return done.stdout


def join(folder, output, terser=None):
    def read(name):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return f.read()
    text = joined_modules(read)[1]
    write(output, minified(text, terser) if terser else text)


def minified_css(text):
    """The style as the browser reads it: comments out, every run of blanks one space, none
    next to the braces, semicolons and commas or after a colon (where CSS gives them no
    meaning). The style holds no strings, which this would not know to leave alone."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    if re.search(r"[\"']", text):
        sys.exit("the page's style holds a string, which its minifying does not read")
    text = re.sub(r"\s+", " ", text)
    text = re.sub(r" ?([{};,]) ?", r"\1", text).replace(": ", ":")
    return text.replace(";}", "}").strip() + "\n"


def main():
    if sys.argv[1] == "join":
        return join(*sys.argv[2:5])
    if sys.argv[1] == "css":
        with open(sys.argv[2], encoding="utf-8") as f:
            return write(sys.argv[3], minified_css(f.read()))
    site, program, output = sys.argv[2:5]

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

    cannot_run = re.search(r'<p id="cannot-run">.*?</p>', html, re.S)
    if not cannot_run:
        sys.exit("index.html no longer holds its cannot-run words")
    replacements = [
        (cannot_run.group(0), SINGLE_CANNOT_RUN),
        ('<link rel="stylesheet" href="zyphgen-page.css">', "<style>\n" + read("zyphgen-page.css") + "</style>"),
        ('<script src="zyphgen.js" defer></script>',
         '<script type="application/octet-stream" id="demo-module">' + demo + "</script>\n" + inline_script(glue)),
        ('<script type="module" src="zyphgen-page.js"></script>', inline_script(read(ENTRY), ' type="module"')),
    ]
    for old, new in replacements:
        if old not in html:
            sys.exit("index.html no longer holds %r" % old)
        html = html.replace(old, new)
    write(output, html)


if __name__ == "__main__":
    main()
