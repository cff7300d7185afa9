#!/usr/bin/env python3
"""Writes a pair of interface files (old.qvo, new.qvo) of one package with N top-level
declarations, of which 1% differ between the two versions.

Usage: gen_packages.py N OUTDIR [--plain-bodies]

Declarations cycle through functions, classes, structs, enums, interfaces, variables, type
aliases and extends, 1000 to a source file. Every 100th declaration changes, the kind of change
cycling through: renamed (deleted and added), parameter type changed (deleted and added under
the same name), made private, moved private function (another file), value changed, alias
target changed. So the deleted and added sets each hold about 1% of the declarations.

Member functions of structs read a member variable; with --plain-bodies no body refers to a
member, which keeps the front end's member look-up (it scans every top-level declaration for
extends of the type) out of the figures.
"""
import os
import sys

DECLS_PER_FILE = 1000
CHANGE_EVERY = 100


RENAMED_KINDS = (0, 1, 2, 4)
# The kind of declaration each change applies to (renames cycle through RENAMED_KINDS).
CHANGE_KINDS = (None, 0, 0, 7, 5, 6)


def change_of(i):
    """The change applied to declaration i in the new version, or -1: one declaration of every
    block of CHANGE_EVERY, of the kind its change needs."""
    block = i // CHANGE_EVERY
    change = block % 6
    kind = CHANGE_KINDS[change]
    if kind is None:
        kind = RENAMED_KINDS[(block // 6) % len(RENAMED_KINDS)]
    first = block * CHANGE_EVERY
    target = first + (kind - first) % 8
    return change if i == target else -1


PLAIN_BODIES = False


def declaration(i, change):
    """The text of declaration i in one version under `change` (-1: unchanged)."""
    kind = i % 8
    name = f"n{i}"
    if kind == 0:
        if change == 0:
            name += "r"
        param = "Float64" if change == 1 else "Int64"
        access = "private" if change == 2 else "public"
        return f"{access} func f{name}(a: {param}): Int64 {{ 0 }}"
    if kind == 1:
        if change == 0:
            name += "r"
        return (f"public open class C{name} {{\n    public func m(x: Int64): Int64 {{ x }}\n"
                f"    public var v: Int64 = 0\n}}")
    if kind == 2:
        if change == 0:
            name += "r"
        body = "0" if PLAIN_BODIES else "x"
        return f"public struct S{name} {{\n    public let x: Int64 = 0\n    public func get(): Int64 {{ {body} }}\n}}"
    if kind == 3:
        return f"public enum E{name} {{\n    | A{name}\n    | B{name}(Int64)\n}}"
    if kind == 4:
        if change == 0:
            name += "r"
        return f"public interface I{name} {{\n    func g(): Int64\n}}"
    if kind == 5:
        value = i + 1 if change == 4 else i
        return f"public let v{name}: Int64 = {value}"
    if kind == 6:
        target = "Float64" if change == 5 else "Int64"
        return f"public type T{name} = {target}"
    return f"private func p{name}(a: Int64): Unit {{}}"


def file_of(i, change):
    """The file index of declaration i; a moved private function goes to the next file."""
    return i // DECLS_PER_FILE + (1 if change == 3 else 0)


def write_package(path, count, new_version):
    files = {}
    for i in range(count):
        change = change_of(i) if new_version else -1
        files.setdefault(file_of(i, change), []).append(declaration(i, change))
    with open(path, "w") as out:
        out.write("public package bench.large\n")
        for index in sorted(files):
            out.write(f'\n#file "src/part{index}.qv"\n')
            out.write("\n".join(files[index]))
            out.write("\n")


def main():
    global PLAIN_BODIES
    args = [a for a in sys.argv[1:] if a != "--plain-bodies"]
    PLAIN_BODIES = len(args) != len(sys.argv) - 1
    if len(args) != 2:
        sys.exit("usage: gen_packages.py N OUTDIR [--plain-bodies]")
    count = int(args[0])
    outdir = args[1]
    os.makedirs(outdir, exist_ok=True)
    write_package(os.path.join(outdir, "old.qvo"), count, False)
    write_package(os.path.join(outdir, "new.qvo"), count, True)


if __name__ == "__main__":
    main()
