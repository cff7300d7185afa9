#!/usr/bin/env python3
"""The width-table generator on altered copies of the Unicode database: data that breaks a telling
row or a leaf range, a missing file and mixed versions stop it with a clear message and no
header; the documented wide defaults apply to unlisted code points in either header form.

Usage: gen_unicode_width_test.py GENERATOR DATA_DIR
"""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

GENERATOR, DATA = sys.argv[1], sys.argv[2]
FILES = ["EastAsianWidth.txt", "UnicodeData.txt", "DerivedCoreProperties.txt", "Scripts.txt",
         "PropList.txt", "HangulSyllableType.txt", "emoji/emoji-data.txt",
         "emoji/emoji-variation-sequences.txt"]

_module = importlib.util.spec_from_file_location("gen_unicode_width", GENERATOR)
gen = importlib.util.module_from_spec(_module)
_module.loader.exec_module(gen)


class GeneratorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        for name in FILES:
            os.makedirs(os.path.dirname(os.path.join(self.dir, name)), exist_ok=True)
            shutil.copy(os.path.join(DATA, name), os.path.join(self.dir, name))
        self.out = os.path.join(self.dir, "out", "tables.h")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def edit(self, name, change):
        path = os.path.join(self.dir, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(change(text))

    def run_generator(self):
        return subprocess.run([sys.executable, GENERATOR, "--data", self.dir, "--out", self.out],
                              capture_output=True, text=True)

    def assert_refused(self, *phrases):
        result = self.run_generator()
        self.assertNotEqual(result.returncode, 0, result.stdout)
        for phrase in phrases:
            self.assertIn(phrase, result.stderr)
        self.assertIn("no tables written", result.stderr)
        self.assertFalse(os.path.exists(self.out))

    def test_unaltered_data_gives_the_header(self):
        result = self.run_generator()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"unicode-width: Unicode \d+\.\d+\.\d+ from ")
        with open(self.out, encoding="utf-8") as f:
            self.assertIn("TABLES_0[256]", f.read())

    def test_a_broken_telling_row_stops_it(self):
        # U+2630 wide, as later data has it.
        self.edit("EastAsianWidth.txt", lambda t: t + "2630;W           # So         TRIGRAM FOR HEAVEN\n")
        version = gen.version_of(os.path.join(DATA, "EastAsianWidth.txt"))
        self.assert_refused(f"Unicode {version}", "U+2630: class 2, the tables need 1")

    def test_a_base_outside_the_leaf_ranges_stops_it(self):
        self.edit("emoji/emoji-variation-sequences.txt",
                  lambda t: t + "2E3A FE0F ; emoji style; # added\n")
        self.assert_refused("emoji presentation", "U+2E3A")

    def test_a_missing_file_stops_it(self):
        os.remove(os.path.join(self.dir, "Scripts.txt"))
        self.assert_refused("cannot read", "Scripts.txt")

    def test_mixed_versions_stop_it(self):
        self.edit("Scripts.txt", lambda t: re.sub(r"^# Scripts-[\d.]+\.txt", "# Scripts-1.0.0.txt", t))
        self.assert_refused("Scripts.txt is version 1.0.0")

    def test_unlisted_code_points_of_the_wide_ranges_are_wide(self):
        # Drop every explicit line of the reserved code points that default to W.
        def unlist(text):
            return re.sub(r"(?m)^(FA6E\.\.FA6F|2FA20\.\.2FFFD|3134B\.\.3134F);W.*\n", "", text)
        self.edit("EastAsianWidth.txt", unlist)
        db = gen.Database(self.dir)
        for cp in (0xFA6E, 0x2FA20, 0x3134B):
            self.assertEqual(db.width_class(cp), 2, hex(cp))
        # The same defaults written as @missing lines.
        def missing_form(text):
            header, body = text.split("# @missing: 0000..10FFFF; N\n", 1)
            header = re.sub(r"default to \"W\"", "are listed below", header)
            lines = "".join(f"# @missing: {a}..{b}; W\n" for a, b in
                            (("3400", "4DBF"), ("4E00", "9FFF"), ("F900", "FAFF"), ("20000", "2FFFD"), ("30000", "3FFFD")))
            return header + "# @missing: 0000..10FFFF; N\n" + lines + body
        self.edit("EastAsianWidth.txt", missing_form)
        db = gen.Database(self.dir)
        self.assertEqual(len(db.wide_defaults), 5)
        self.assertEqual(db.width_class(0xFA6E), 2)
        self.assertEqual(db.width_class(0x0041), 1)

    def test_a_header_without_wide_defaults_stops_it(self):
        self.edit("EastAsianWidth.txt", lambda t: t.replace('default to "W"', "are listed"))
        self.assert_refused("documents no ranges that default to W")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
