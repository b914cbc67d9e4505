"""A table of cases as one test each: every case becomes a test method of its own, and so a
ctest entry of its own (support.listing lists methods), so that cases which only wait (on a
fade, a probe's time-out, a run's end) wait side by side instead of one after another."""

import re


def slug(text):
    return re.sub(r"[^0-9a-z]+", "_", text.lower()).strip("_")


def one_test_per_case(cls, name, cases, check):
    """Adds to `cls` a method `name`_CASE for every CASE of `cases` (a dict of case name to
    arguments): each calls `check(self, *arguments)`."""
    for case, arguments in cases.items():
        def test(self, arguments=arguments):
            check(self, *arguments)
        test.__name__ = "%s_%s" % (name, slug(case))
        test.__qualname__ = "%s.%s" % (cls.__name__, test.__name__)
        test.__doc__ = None
        assert not hasattr(cls, test.__name__), test.__name__
        setattr(cls, test.__name__, test)
    return cls
