#!/usr/bin/env python3
"""Holds every #include "..." under a source tree against the layer table (src/layers.txt).

    check_layers.py SRC_DIR

A file belongs to the layer whose folder holds it (the longest match); an include may name
its own layer or one of the layers the table lets it reach. Prints each include that
reaches elsewhere, with where it stands, and exits 1 when there is any; a file outside
every layer is reported too, so a new folder cannot escape the table.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.inc')


def read_table(path):
    layers = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            words = line.split('#', 1)[0].split()
            if words:
                layers[words[0]] = set(words[1:])
    for layer, allowed in layers.items():
        unknown = allowed - layers.keys()
        if unknown:
            raise SystemExit(f'{path}: {layer} names unknown layers: {", ".join(sorted(unknown))}')
    return layers


def layer_of(relative, layers):
    best = None
    for layer in layers:
        if relative == layer or relative.startswith(layer + '/'):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def faults(src):
    layers = read_table(os.path.join(src, 'layers.txt'))
    found = []
    for folder, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src).replace(os.sep, '/')
            own = layer_of(relative, layers)
            if own is None:
                found.append(f'{relative}: in no layer of layers.txt')
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                line = text.count('\n', 0, match.start()) + 1
                beside = os.path.normpath(os.path.join(folder, target))
                if os.path.exists(beside):
                    target = os.path.relpath(beside, src).replace(os.sep, '/')
                reached = layer_of(target, layers)
                if reached is None:
                    if os.path.exists(beside):
                        found.append(f'{relative}:{line}: includes "{match.group(1)}", outside every layer')
                    # otherwise a generated file of the layer's own build or a library's header
                    continue
                if reached != own and reached not in layers[own]:
                    found.append(f'{relative}:{line}: {own} includes "{match.group(1)}" of {reached}, '
                                 f'which it may not (it may: {", ".join(sorted(layers[own])) or "nothing"})')
    return found


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    found = faults(sys.argv[1])
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
