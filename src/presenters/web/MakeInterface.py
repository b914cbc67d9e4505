#!/usr/bin/python3
"""The script's side of the page's interface with the program: page-interface.js, one
exported constant for each of PageInterface.h's, kNotOurs becoming NOT_OURS.

  MakeInterface.py PageInterface.h OUTPUT_JS"""

import os
import re
import sys

CONSTANT = re.compile(r'^constexpr (int|std::string_view) k(\w+) = (-?\d+|"[^"\\]*");$')


def js_name(name):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).upper()


def main():
    header, output = sys.argv[1:3]
    lines = ["// Written by MakeInterface.py from PageInterface.h: change that, not this.", ""]
    with open(header, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("constexpr"):
                continue
            match = CONSTANT.match(line)
            if not match:
                sys.exit("%s: not one constant of a line as the script reads them: %s" % (header, line))
            lines.append("export const %s = %s;" % (js_name(match.group(2)), match.group(3)))
    with open(output + ".part", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
