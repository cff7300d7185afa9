#!/usr/bin/env python3
"""Generates the display-width tables of utils/UnicodeWidth from the Unicode character database.

Usage: gen_unicode_width.py --data DIR --out HEADER

DIR holds the database files (Debian's unicode-data: /usr/share/unicode). The header gets the
three-level width trie TABLES_0/1/2, the two presentation leaf sets and the leaf choice for each
1024-code-point range. Width classes: 0 (no column), 1, 2 (wide), 3 (ambiguous).

The tables are tied to the database they come from by the telling rows below: a code point
whose class differs, or a presentation base outside the fixed leaf ranges, stops the generator
with a message naming the data version and the failing rows.
"""
import argparse
import os
import re
import sys

MAX_CP = 0x110000

# (code point, class) rows every table must reproduce.
TELLING_ROWS = [
    (0x0041, 1), (0x00A1, 3), (0x00AD, 0), (0x0300, 0), (0x1100, 2), (0x1160, 0),
    (0x200B, 0), (0x2010, 3), (0x231A, 2), (0x2E80, 2), (0x3248, 3), (0xE0001, 0),
    (0x00DF, 1), (0x00B1, 3), (0x2630, 1), (0x3000, 2), (0x303F, 1), (0x4E00, 2),
    (0xAC00, 2), (0xE000, 3), (0xFE0F, 0), (0xFF01, 2), (0xFF61, 1), (0x1F1E6, 1),
    (0x1F600, 2), (0x20000, 2), (0xF0000, 3), (0x2113, 3), (0x3164, 0), (0xFE10, 2),
]

# The 1024-code-point ranges (c >> 10) that have a presentation leaf, in leaf order.
EMOJI_LEAF_RANGES = [0x0, 0x8, 0x9, 0xA, 0x7C, 0x7D]
TEXT_LEAF_RANGES = [0x8, 0x9, 0xA, 0x7C, 0x7D]

# Trie shape: TABLES_0 by bits 13..20, TABLES_1 by bits 6..12, TABLES_2 by bits 2..5, then
# 2 bits per code point.
LEVEL0_SIZE = 256
LEVEL1_BLOCK = 128
LEVEL2_BLOCK = 16


class DataError(Exception):
    pass


def data_lines(path):
    """(fields, line number) of each data line: the part before '#', split at ';'."""
    try:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                body = line.split("#", 1)[0].strip()
                if body:
                    yield [field.strip() for field in body.split(";")], number
    except OSError as e:
        raise DataError(f"cannot read {path}: {e.strerror}")


def code_points(text, path, number):
    try:
        if ".." in text:
            first, last = text.split("..")
            return range(int(first, 16), int(last, 16) + 1)
        return range(int(text, 16), int(text, 16) + 1)
    except ValueError:
        raise DataError(f"{path}:{number}: '{text}' is no code point or range")


def property_set(path, name):
    """Code points listed with property name (files of the form 'range ; Property')."""
    found = set()
    for fields, number in data_lines(path):
        if len(fields) >= 2 and fields[1] == name:
            found.update(code_points(fields[0], path, number))
    if not found:
        raise DataError(f"{path}: no code point has {name}")
    return found


def property_map(path):
    """Code point -> value for files of the form 'range ; value'."""
    values = {}
    for fields, number in data_lines(path):
        if len(fields) >= 2:
            for cp in code_points(fields[0], path, number):
                values[cp] = fields[1]
    return values


def general_categories(path):
    """Code point -> general category of every assigned code point (First/Last ranges expanded)."""
    categories = {}
    first = None
    for fields, number in data_lines(path):
        if len(fields) < 3:
            raise DataError(f"{path}:{number}: fewer than 3 fields")
        cp, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            first = cp
        elif name.endswith(", Last>"):
            if first is None:
                raise DataError(f"{path}:{number}: range end without a start")
            for c in range(first, cp + 1):
                categories[c] = category
            first = None
        else:
            categories[cp] = category
    return categories


def version_of(path):
    """The version in a file's first line ('# Name-15.0.0.txt'), or None."""
    try:
        with open(path, encoding="utf-8") as f:
            m = re.search(r"-(\d+\.\d+\.\d+)\.txt", f.readline())
    except OSError as e:
        raise DataError(f"cannot read {path}: {e.strerror}")
    return m.group(1) if m else None


def wide_defaults(path):
    """Ranges whose unlisted code points are W, as the file's header documents them: the ranges
    named after 'default to "W"' in the comment block, or '@missing: range; W' lines."""
    ranges = []
    collecting = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                break
            text = line[1:].strip()
            m = re.match(r"@missing:\s*([0-9A-F]+)\.\.([0-9A-F]+)\s*;\s*(\w+)", text)
            if m:
                if m.group(3) == "W":
                    ranges.append(range(int(m.group(1), 16), int(m.group(2), 16) + 1))
                continue
            if text.startswith("- "):
                collecting = False
            if 'default to "W"' in text:
                collecting = True
                continue
            if collecting:
                m = re.search(r"U\+([0-9A-F]+)\.\.U\+([0-9A-F]+)", text)
                if m:
                    ranges.append(range(int(m.group(1), 16), int(m.group(2), 16) + 1))
    if not ranges:
        raise DataError(f"{path}: its header documents no ranges that default to W")
    return ranges


class Database:
    def __init__(self, root):
        self.root = root
        path = lambda name: os.path.join(root, name)
        self.east_asian_path = path("EastAsianWidth.txt")
        self.version = version_of(self.east_asian_path)
        if self.version is None:
            raise DataError(f"{self.east_asian_path}: no version in its first line")
        for name in ("DerivedCoreProperties.txt", "Scripts.txt", "PropList.txt", "HangulSyllableType.txt"):
            other = version_of(path(name))
            if other != self.version:
                raise DataError(f"{path(name)} is version {other}, EastAsianWidth.txt {self.version}")
        self.categories = general_categories(path("UnicodeData.txt"))
        self.east_asian = property_map(self.east_asian_path)
        self.wide_defaults = wide_defaults(self.east_asian_path)
        self.scripts = property_map(path("Scripts.txt"))
        self.ignorable = property_set(path("DerivedCoreProperties.txt"), "Default_Ignorable_Code_Point")
        self.prepended = property_set(path("PropList.txt"), "Prepended_Concatenation_Mark")
        hangul = property_map(path("HangulSyllableType.txt"))
        self.hangul_vowels_finals = {cp for cp, kind in hangul.items() if kind in ("V", "T")}
        self.emoji_presentation = property_set(path("emoji/emoji-data.txt"), "Emoji_Presentation")
        self.emoji_style, self.text_style = set(), set()
        variations = path("emoji/emoji-variation-sequences.txt")
        for fields, number in data_lines(variations):
            parts = fields[0].split()
            if len(parts) != 2 or len(fields) < 2:
                raise DataError(f"{variations}:{number}: not 'base selector ; style'")
            base, selector = int(parts[0], 16), int(parts[1], 16)
            if (selector, fields[1]) == (0xFE0F, "emoji style"):
                self.emoji_style.add(base)
            elif (selector, fields[1]) == (0xFE0E, "text style"):
                self.text_style.add(base)
            else:
                raise DataError(f"{variations}:{number}: unknown sequence '{fields[0]} ; {fields[1]}'")

    def east_asian_width(self, cp):
        listed = self.east_asian.get(cp)
        if listed is not None:
            return listed
        if cp not in self.categories and any(cp in r for r in self.wide_defaults):
            return "W"
        return "N"

    def width_class(self, cp):
        category = self.categories.get(cp, "Cn")
        if category in ("Mn", "Me") or cp == 0x00AD:
            return 0
        if category == "Cf" and cp not in self.prepended:
            return 0
        if cp in self.ignorable or cp in self.hangul_vowels_finals:
            return 0
        eaw = self.east_asian_width(cp)
        if eaw in ("W", "F"):
            return 2
        if eaw == "A":
            if category.startswith("L") and self.scripts.get(cp, "Unknown") != "Common":
                return 1
            return 3
        return 1


def build_trie(classes):
    """TABLES_0, the TABLES_1 blocks and the TABLES_2 blocks, identical blocks shared."""
    level2_index, level2_blocks = {}, []
    level1_index, level1_blocks = {}, []
    level0 = []
    packed = bytearray(MAX_CP // 4)
    for cp in range(0, MAX_CP, 4):
        packed[cp // 4] = classes[cp] | classes[cp + 1] << 2 | classes[cp + 2] << 4 | classes[cp + 3] << 6
    for top in range(LEVEL0_SIZE):
        level1 = []
        for mid in range(LEVEL1_BLOCK):
            start = (top << 13 | mid << 6) // 4
            block = bytes(packed[start:start + LEVEL2_BLOCK]) if start < len(packed) else bytes(LEVEL2_BLOCK)
            if block not in level2_index:
                level2_index[block] = len(level2_blocks)
                level2_blocks.append(block)
            level1.append(level2_index[block])
        key = tuple(level1)
        if top << 13 >= MAX_CP:
            key = None  # beyond U+10FFFF: block 0
        if key is not None and key not in level1_index:
            level1_index[key] = len(level1_blocks)
            level1_blocks.append(key)
        level0.append(level1_index[key] if key is not None else 0)
    return level0, level1_blocks, level2_blocks


def leaves(members, expected_ranges, what):
    """The 128-byte bit sets of members, one per 1024-code-point range, in the expected order."""
    ranges = sorted({cp >> 10 for cp in members})
    if ranges != sorted(expected_ranges):
        outside = sorted(cp for cp in members if cp >> 10 not in expected_ranges)
        missing = [r for r in expected_ranges if r not in ranges]
        detail = []
        if outside:
            detail.append("bases outside them: " + ", ".join(f"U+{cp:04X}" for cp in outside))
        if missing:
            detail.append("ranges left empty: " + ", ".join(f"0x{r:X}" for r in missing))
        raise DataError(f"{what} bases do not fill the leaf ranges "
                        f"{', '.join(f'0x{r:X}' for r in expected_ranges)}: {'; '.join(detail)}")
    result = []
    for r in expected_ranges:
        leaf = bytearray(128)
        for cp in members:
            if cp >> 10 == r:
                leaf[(cp >> 3) & 0x7F] |= 1 << (cp & 7)
        result.append(bytes(leaf))
    return result


def c_array(name, values, per_line=16):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(f"0x{v:02X}" for v in values[i:i + per_line]) + ",")
    return f"inline constexpr uint8_t {name}[{len(values)}] = {{\n" + "\n".join(lines) + "\n};\n"


def leaf_switch(name, ranges):
    cases = "".join(f"    case 0x{r:X}: return {i};\n" for i, r in enumerate(ranges))
    return (f"// Leaf of the 1024-code-point range c >> 10, or -1 when the range has none.\n"
            f"constexpr int {name}(uint32_t range)\n{{\n    switch (range) {{\n{cases}"
            f"    default: return -1;\n    }}\n}}\n")


def generate(db, out):
    classes = [db.width_class(cp) for cp in range(MAX_CP)]
    failed = [(cp, want, classes[cp]) for cp, want in TELLING_ROWS if classes[cp] != want]
    if failed:
        rows = "\n".join(f"  U+{cp:04X}: class {got}, the tables need {want}" for cp, want, got in failed)
        raise DataError(f"the Unicode {db.version} data in {db.root} breaks {len(failed)} telling "
                        f"row(s) of the width tables:\n{rows}")
    level0, level1, level2 = build_trie(classes)
    if len(level1) > 256 or len(level2) > 256:
        raise DataError(f"{len(level1)} TABLES_1 and {len(level2)} TABLES_2 blocks: block numbers "
                        "no longer fit a byte")
    emoji = {cp for cp in db.emoji_style if classes[cp] != 2}
    text = {cp for cp in db.text_style if cp in db.emoji_presentation and classes[cp] == 2}
    emoji_leaves = leaves(emoji, EMOJI_LEAF_RANGES, "emoji presentation")
    text_leaves = leaves(text, TEXT_LEAF_RANGES, "text presentation")

    parts = [
        f"// Generated by utils/gen_unicode_width.py from the Unicode {db.version} character database;\n"
        "// do not edit.\n#pragma once\n\n#include <cstdint>\n\nnamespace Quorvel::Unicode {\n\n",
        f'inline constexpr const char UNICODE_WIDTH_DATA_VERSION[] = "{db.version}";\n\n',
        "// Block of TABLES_1 for bits 13..20 of a code point.\n",
        c_array("TABLES_0", level0),
        f"\n// {len(level1)} blocks of {LEVEL1_BLOCK}: block of TABLES_2 for bits 6..12.\n",
        c_array("TABLES_1", [v for block in level1 for v in block]),
        f"\n// {len(level2)} blocks of {LEVEL2_BLOCK}: 4 width classes a byte, 2 bits each, the lowest code point lowest.\n",
        c_array("TABLES_2", [v for block in level2 for v in block]),
        "\n// Bases of an emoji presentation sequence (base + U+FE0F): bit c & 7 of byte (c >> 3) & 0x7F.\n",
        c_array("EMOJI_PRESENTATION_LEAVES", [v for leaf in emoji_leaves for v in leaf]),
        "\n" + leaf_switch("EmojiPresentationLeaf", EMOJI_LEAF_RANGES),
        "\n// Non-ideographic bases of a text presentation sequence (base + U+FE0E).\n",
        c_array("TEXT_PRESENTATION_LEAVES", [v for leaf in text_leaves for v in leaf]),
        "\n" + leaf_switch("TextPresentationLeaf", TEXT_LEAF_RANGES),
        "\n} // namespace Quorvel::Unicode\n",
    ]
    content = "".join(parts)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    temporary = out + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(content)
    os.replace(temporary, out)
    print(f"unicode-width: Unicode {db.version} from {db.root}: {len(level1)} TABLES_1 blocks, "
          f"{len(level2)} TABLES_2 blocks, {len(emoji)} emoji and {len(text)} text presentation bases")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="folder of the Unicode database files")
    parser.add_argument("--out", required=True, help="header to write")
    args = parser.parse_args()
    try:
        generate(Database(args.data), args.out)
    except DataError as e:
        sys.exit(f"unicode-width: {e}\nunicode-width: no tables written")


if __name__ == "__main__":
    main()
