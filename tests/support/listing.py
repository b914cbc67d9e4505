"""Prints the tests of one unittest module, one name a line, as unittest's own loader finds
them: each test method, or with --by-class each test class. Run in the module's folder as
python3 -m support.listing [--by-class] MODULE, with tests/ on PYTHONPATH.

CMake makes a ctest entry of each name, so that the black-box suites, which mostly wait on
the program's fades and a terminal's replies, wait side by side. A module that does not
import prints its own name alone: that entry then fails with the import's error."""

import sys
import unittest


def tests_of(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from tests_of(item)
        else:
            yield item


def main(argv):
    by_class = "--by-class" in argv
    module = argv[-1]
    try:
        suite = unittest.defaultTestLoader.loadTestsFromName(module)
    except Exception:  # noqa: BLE001 (any import failure is the test's to report)
        print(module)
        return 0
    names = []
    for test in tests_of(suite):
        name = test.id()
        if name.startswith("unittest.loader."):  # a failed import, as the loader reports it
            names = [module]
            break
        if by_class:
            name = name.rsplit(".", 1)[0]
        if name not in names:
            names.append(name)
    print("\n".join(names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
