#!/usr/bin/env python3
"""Writes the expected-value files of the qvcompat table tests from the written lists.

Usage: transcribe.py LISTS.md OUTDIR

LISTS.md is the document that lists the command-line texts, the node-kind words, the package
codes and short names, the intermediate-representation name tables, the intrinsic maps and the
rule catalogue in prose and tables. Each output file is
tab-separated, one entry a line, so the C++ tests compare the tables with no knowledge of how
the code builds them.
"""
import re
import sys
from pathlib import Path


def section(text, title):
    """The text from the heading line that ends in `title` up to the next top-level heading."""
    m = re.search(r"^# [^\n]*: " + re.escape(title) + r"$", text, re.M)
    start = m.start()
    end = text.find("\n# ", start + 1)
    return text[start:end if end >= 0 else len(text)]


def quoted(s):
    return re.findall(r'"((?:[^"\\]|\\.)*)"', s)


def table_rows(block):
    for line in block.splitlines():
        if line.startswith("|") and not re.match(r"^\|[-| ]+\|$", line):
            yield [c.strip() for c in line.strip()[1:-1].split("|")]


def usage_lines(cli):
    block = cli[cli.index("Usage text (`PrintUsage`)"):cli.index('"-v" is not listed')]
    lines = []
    for line in block.splitlines():
        m = re.match(r'^(\d+)\. "(.*)"$', line)
        if m:
            assert int(m.group(1)) == len(lines) + 1
            lines.append(m.group(2))
    assert len(lines) == 12
    return lines


def ast_kind_words(consts):
    block = consts[consts.index("The 114 entries:"):consts.index("The word for kind 100")]
    words = {}
    for cells in table_rows(block):
        for kind, word in zip(cells[0::2], cells[1::2]):
            if kind.isdigit():
                (value,) = quoted(word)
                assert int(kind) not in words
                words[int(kind)] = value
    assert sorted(words) == list(range(114))
    return words


def package_codes(statics):
    m = re.search(r"The packages, in order:\s*\n(.+?)\.\s*\n", statics)
    packages = [p.strip() for p in m.group(1).split(",")]
    assert len(packages) == 66
    # Codes run aa, ab, ... ay, ba, ... (never a z), skipping bp and br.
    codes = []
    first = 0
    second = 0
    while len(codes) < len(packages):
        code = "abc"[first] + "abcdefghijklmnopqrstuvwxy"[second]
        if code not in ("bp", "br"):
            codes.append(code)
        second += 1
        if second == 25:
            first, second = first + 1, 0
    return list(zip(packages, codes))


def numbered_run(names, first):
    return [(n, first + i) for i, n in enumerate(names)]


def intrinsic_maps(intr):
    maps = {}

    def table_after(title):
        block = intr[intr.index(title):]
        entries = []
        for cells in table_rows(block.split("\n\n", 2)[1]):
            names = quoted(cells[0])
            if not names:
                continue
            numbers = [int(x) for x in re.findall(r"\d+", cells[1])]
            entries += numbered_run(names, numbers[0])
        return entries

    def list_after(title, first):
        m = re.search(re.escape(title) + r"[^:]*: (.+?)\.\n", intr)
        return numbered_run(quoted(m.group(1)), first)

    maps["CORE_INTRINSIC_FUNCS"] = table_after("`CORE_INTRINSIC_FUNCS`, 64 entries:")
    families = ["checked", "throwing", "saturating", "wrapping"]
    operations = ["Add", "Sub", "Mul", "Div", "Mod", "Pow", "Inc", "Dec", "Neg"]
    maps["OVERFLOW_INTRINSIC_FUNCS"] = [
        (f + o, 68 + 9 * fi + oi) for fi, f in enumerate(families) for oi, o in enumerate(operations)]
    maps["REFLECTION_INTRINSIC_FUNCS"] = list_after("`REFLECTION_INTRINSIC_FUNCS`, 87 entries, numbered 110 to 196 in this order", 110)
    m = re.search(r"`INTEROP_INTRINSIC_FUNCS`, 4 entries: (.+?)\.\n", intr)
    maps["INTEROP_INTRINSIC_FUNCS"] = [(n, int(k)) for n, k in re.findall(r'"(\w+)" (\d+)', m.group(1))]
    m = re.search(r"`JS_INTEROP_INTRINSIC_FUNCS`, 1 entry: (.+?)\. ", intr)
    maps["JS_INTEROP_INTRINSIC_FUNCS"] = [(n, int(k)) for n, k in re.findall(r'"(\w+)" (\d+)', m.group(1))]
    maps["SYNC_INTRINSIC_FUNCS"] = list_after("`SYNC_INTRINSIC_FUNCS`, 22 entries, numbered 203 to 224 in this order", 203)
    maps["RUNTIME_INTRINSIC_FUNCS"] = table_after("`RUNTIME_INTRINSIC_FUNCS`, 20 entries:")
    maps["MATH_INTRINSIC_FUNCS"] = list_after("`MATH_INTRINSIC_FUNCS`, 16 entries, numbered 339 to 354 in this order", 339)

    sizes = {row[0].strip("`"): int(row[1]) for row in table_rows(intr[intr.index("| Map |"):intr.index("In every table below")]) if row[1].isdigit()}
    for name, entries in maps.items():
        assert len(entries) == sizes[name], (name, len(entries), sizes[name])
    return maps


def intrinsic_texts(intr, maps):
    m = re.search(r"They also cover these 23 names, which are no key: (.+?)\.\n", intr)
    extra = quoted(m.group(1))
    keys = []
    for entries in maps.values():
        for name, _ in entries:
            if name not in ("exclusiveScopeImpl", "getJSLambdaAddr") and name not in keys:
                keys.append(name)
    assert len(keys) == 240 and len(extra) == 23
    return keys + extra


def rule_catalogue(rules):
    messages = {}
    for m in re.finditer(r'^- (\d+): "(.+)"$', rules, re.M):
        rid, text = int(m.group(1)), m.group(2)
        assert messages.get(rid, text) == text, rid
        messages[rid] = text
    assert sorted(messages) == list(range(310))

    def id_list(label):
        m = re.search(r"- `" + label + r"` only \((\d+) entries\): (.+?)\.\n", rules)
        ids = set()
        for part in m.group(2).split(","):
            lo, _, hi = part.strip().partition("-")
            ids.update(range(int(lo), int(hi or lo) + 1))
        assert len(ids) == int(m.group(1))
        return ids

    abi_only = id_list("abi")
    api_only = id_list("api")
    return [(i, i not in abi_only, i not in api_only, messages[i]) for i in range(310)]


def program_texts(statics, consts):
    texts = []
    for cells in table_rows(statics[statics.index("Table 2,"):statics.index("Table 14,") + 1200]):
        if len(cells) == 2 and cells[0].startswith("`") and cells[0].count("`") == 2:
            values = quoted(cells[1])
            if len(values) == 1:
                texts.append((cells[0].strip("`"), values[0]))
    for cells in table_rows(consts[consts.index("Program-wide strings:"):consts.index("The colour singleton")]):
        if cells[0].startswith("`"):
            texts.append((cells[0].strip("`"), quoted(cells[1])[0]))
    texts.append(("ANSI_NO_COLOR", ""))
    return texts


def numbered_names(block, title, count):
    """(number, name) pairs of a table of number/name column pairs after `title`."""
    rest = block[block.index(title):]
    table = rest[rest.index("\n|"):]
    table = table[:table.index("\n\n")]
    names = {}
    for cells in table_rows(table):
        for number, name in zip(cells[0::2], cells[1::2]):
            if number.isdigit():
                names[int(number)] = quoted(name)[0]
    assert sorted(names) == list(range(count)), title
    return sorted(names.items())


def qhir_tables(units):
    tables = {
        "QHIR_ATTRIBUTE_NAMES": numbered_names(units, "`QHIR_ATTRIBUTE_NAMES`", 42),
        "QHIR_TYPE_KIND_NAMES": numbered_names(units, "`QHIR_TYPE_KIND_NAMES`", 31),
        "QHIR_FUNC_KIND_NAMES": numbered_names(units, "`QHIR_FUNC_KIND_NAMES`", 15),
    }
    m = re.search(r"`QHIR_EXPR_KIND_NAMES`.*?In index order: (.+?)\.\n", units)
    exprs = quoted(m.group(1))
    assert len(exprs) == 111
    tables["QHIR_EXPR_KIND_NAMES"] = list(enumerate(exprs))
    return tables


def package_short_names(units):
    m = re.search(r"The keys, in the order of the defining list: (.+?)\.\n", units)
    keys = quoted(m.group(1))
    assert len(keys) == 50
    rows = []
    for key in keys:
        if key == "fuzz.fuzz":
            rows.append((key, "fuzz"))
        elif key.startswith("std."):
            rows.append((key, key[len("std."):]))
        else:
            rows.append((key, key))
    return rows


def write(path, rows):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        for row in rows:
            f.write("\t".join(str(c) for c in row) + "\n")


def main():
    text = Path(sys.argv[1]).read_text(encoding="utf-8")
    out = Path(sys.argv[2])
    cli = section(text, "Command line, environment and entry")
    consts = section(text, "Header constants the checker reads")
    units = section(text, "Header tables of the unit initialisers")
    statics = section(text, "Inline header variables and static types")
    intr = section(text, "Intrinsic function tables")
    rules = section(text, "Rule catalogue")

    (out / "usage.txt").write_text("".join(line + "\n" for line in usage_lines(cli)), encoding="ascii")
    write(out / "ast_kind_words.tsv", sorted(ast_kind_words(consts).items()))
    write(out / "std_pkg_codes.tsv", package_codes(statics))
    maps = intrinsic_maps(intr)
    write(out / "intrinsic_maps.tsv", [(m, n, k) for m, entries in maps.items() for n, k in entries])
    write(out / "intrinsic_texts.tsv", [(n,) for n in intrinsic_texts(intr, maps)])
    write(out / "rule_infos.tsv", [(i, int(api), int(abi), msg) for i, api, abi, msg in rule_catalogue(rules)])
    write(out / "program_texts.tsv", program_texts(statics, consts))
    write(out / "qhir_tables.tsv", [(t, n, v) for t, rows in qhir_tables(units).items() for n, v in rows])
    write(out / "std_package_short_names.tsv", package_short_names(units))


if __name__ == "__main__":
    main()
