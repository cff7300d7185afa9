#!/usr/bin/env python3
"""The layering check: a deliberately added include edge fails on the real tree and table;
the rules for test folders, include/ and unused rows, on a small tree of its own.

Usage: check_layering_test.py CHECK --root DIR --table FILE COMPONENT...
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv[1]
REAL = sys.argv[2:]  # --root DIR --table FILE COMPONENT...


def run(args):
    result = subprocess.run([sys.executable, CHECK] + args, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


class RealTree(unittest.TestCase):
    def test_a_new_edge_fails_until_the_table_lists_it(self):
        code, out = run(REAL + ["--add", 'std/core/layering_probe.cpp=#include "tools/qvcompat/rules/checker.h"'])
        self.assertEqual(code, 1, out)
        self.assertIn("std/core -> tools/qvcompat: std/core/layering_probe.cpp:1 includes "
                      "tools/qvcompat/rules/checker.h", out)

    def test_an_include_along_a_listed_edge_passes(self):
        code, out = run(REAL + ["--add", 'std/core/layering_probe.cpp=#include "platform/runtime/check.h"'])
        self.assertEqual(code, 0, out)


TABLE = """# Scratch

## Layering

| from | to | why |
|---|---|---|
| `app` | `lib` | the application uses the library |
| `tests/app` | `tests/lib` | a shared helper |
{extra}
## After
"""


class SmallTree(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.write("lib/lib.h", "#pragma once\n")
        self.write("app/app.cpp", '#include "lib/lib.h"\n#include "quorvel/x.h"\n#include <vector>\n')
        self.write("include/quorvel/x.h", "#pragma once\n")
        self.write("tests/lib/helper.h", '#include "lib/lib.h"\n')
        self.write("tests/app/app_test.cpp", '#include "app/app.cpp"\n#include "tests/lib/helper.h"\n'
                   '#include "tests/support/s.h"\n')
        self.write("tests/support/s.h", "#pragma once\n")
        self.write("fuzz/f/f.cpp", '#include "app/app.cpp"\n')
        self.write("build-x/generated.h", '#include "app/app.cpp"\n')  # build trees are not read
        self.table("")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def table(self, extra):
        self.write("docs/architecture.md", TABLE.format(extra=extra))

    def check(self, *added):
        args = ["--root", self.root, "--table", os.path.join(self.root, "docs/architecture.md")]
        for a in added:
            args += ["--add", a]
        return run(args + ["app", "lib"])

    def test_listed_edges_and_the_free_ones_pass(self):
        code, out = self.check()
        self.assertEqual(code, 0, out)

    def test_an_unlisted_edge_between_components_fails(self):
        code, out = self.check('lib/back.cpp=#include "app/app.cpp"')
        self.assertEqual(code, 1)
        self.assertIn("lib -> app: lib/back.cpp:1 includes app/app.cpp", out)

    def test_an_unlisted_edge_between_test_folders_fails(self):
        code, out = self.check('tests/lib/t.cpp=#include "tests/app/app_test.cpp"')
        self.assertEqual(code, 1)
        self.assertIn("tests/lib -> tests/app", out)

    def test_a_component_may_not_include_tests(self):
        code, out = self.check('lib/x.cpp=#include "tests/support/s.h"')
        self.assertEqual(code, 1)
        self.assertIn("lib -> tests/support", out)

    def test_a_row_no_include_uses_fails(self):
        self.table("| `lib` | `app` | once needed |\n")
        code, out = self.check()
        self.assertEqual(code, 1)
        self.assertIn("lib -> app (line 9)", out)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
