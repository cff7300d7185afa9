#!/usr/bin/env python3
"""Writes a pair of interface files (old.qvo, new.qvo) of one package with N top-level
declarations, of which 1% differ between the two versions.

Usage: gen_packages.py N OUTDIR [--plain-bodies | --rich]

Declarations cycle through functions, classes, structs, enums, interfaces, variables, type
aliases and extends, 1000 to a source file. Every 100th declaration changes, the kind of change
cycling through: renamed (deleted and added), parameter type changed (deleted and added under
the same name), made private, moved private function (another file), value changed, alias
target changed. So the deleted and added sets each hold about 1% of the declarations.

Member functions of structs read a member variable; with --plain-bodies no body refers to a
member, which keeps the front end's member look-up (it scans every top-level declaration for
extends of the type) out of the figures.

With --rich the declarations are those of a richer library (rich_declaration below): every type
has members (functions, properties or variables, constructors of classes and structs, some of them
primary), a third of each kind is generic with a `where` constraint, a tenth is annotated
(@Deprecated, @Deprecated[strict: true], @Frozen on functions), and open, static, mut and sealed
modifiers appear; extends add members to the structs. One declaration in 100 changes, the changes
cycling through RICH_CHANGES so that every rule family reports in each block of 10,000.

Beside the pair it writes old.cpp, the old version's declarations as one C++ file
(cpp_declaration), for the run of a C++ compiler's front end on the same amount of declarations.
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


# The rich mix: (change, kind of declaration it applies to), one per block of CHANGE_EVERY, cycling.
RICH_CHANGES = (
    ("func deleted", 0),
    ("func return type", 0),
    ("func param type", 0),
    ("func generic param added", 0),
    ("func made internal", 0),
    ("func deprecated strict", 0),
    ("var type", 5),
    ("enum ctor deleted", 3),
    ("class super class", 1),
    ("class member func static", 1),
    ("class member var type", 1),
    ("interface member func added", 4),
    ("extend member func private", 7),
    ("struct member func param type", 2),
    ("struct member var added", 2),
    ("alias target", 6),
    ("class deleted", 1),
    ("var made let or const", 5),
    ("struct made internal", 2),
    ("interface member prop deleted", 4),
)


def rich_change_of(i):
    """The name of the change applied to declaration i in the new version, or None."""
    block = i // CHANGE_EVERY
    change, kind = RICH_CHANGES[block % len(RICH_CHANGES)]
    first = block * CHANGE_EVERY
    return change if i == first + (kind - first) % 8 else None


def rich_generic(i):
    return (i // 8) % 3 == 0


def rich_annotation(i, kinds):
    """The annotation of declaration i: a tenth of each kind, cycling through `kinds`."""
    if (i // 8) % 10 != 1:
        return ""
    return kinds[(i // 80) % len(kinds)] + "\n"


def rich_declaration(i, change):
    """The text of declaration i of the rich mix in one version under `change` (None: unchanged)."""
    kind = i % 8
    n = f"n{i}"
    generic = rich_generic(i)
    params = "<T>" if generic else ""
    where = " where T <: Bound" if generic else ""
    if kind == 0:
        if change == "func deleted":
            n += "r"
        if change == "func generic param added":
            params = "<T, U>" if generic else "<T>"
        access = "internal" if change == "func made internal" else "public"
        note = rich_annotation(i, ("@Deprecated", "@Deprecated[strict: true]", "@Frozen"))
        if change == "func deprecated strict":
            note = "@Deprecated\n" if note == "@Deprecated[strict: true]\n" else "@Deprecated[strict: true]\n"
        first = "T" if generic else "Int64"
        second = "Float64" if change == "func param type" else "Int64"
        result = "Bool" if change == "func return type" else "Int64"
        body = "false" if change == "func return type" else "0"
        return f"{note}{access} func f{n}{params}(a: {first}, b: {second}): {result}{where} {{ {body} }}"
    if kind == 1:
        if change == "class deleted":
            n += "r"
        mod = ("open", "sealed", "")[(i // 8) % 3] if not generic else "open"
        base = "BaseB" if change == "class super class" else "BaseA"
        ctor = f"    public C{n}(let w: Int64) {{}}\n" if (i // 8) % 4 == 1 else "    public init(x: Int64) {}\n"
        static = "static " if change == "class member func static" else ""
        vtype = "Bool = false" if change == "class member var type" else "Int64 = 0"
        opened = "    public open func o(): Unit {}\n" if mod == "open" else ""
        note = rich_annotation(i, ("@Deprecated", "@Deprecated[strict: true]"))
        return (f"{note}public {mod + ' ' if mod else ''}class C{n}{params} <: {base}{where} {{\n{ctor}"
                f"    public {static}func m(x: Int64): Int64 {{ x }}\n"
                f"    public static func make(): Unit {{}}\n{opened}"
                f"    public prop p: Int64 {{ get() {{ 0 }} }}\n"
                f"    public var v: {vtype}\n}}")
    if kind == 2:
        access = "internal" if change == "struct made internal" else "public"
        if (i // 8) % 4 == 1:
            fields = f"    public S{n}(public let x: Int64) {{}}\n"
        else:
            fields = "    public let x: Int64\n    public init(x: Int64) { this.x = x }\n"
        if change == "struct member var added":
            fields += "    public let y: Int64 = 0\n"
        ptype = "Float64" if change == "struct member func param type" else "Int64"
        note = rich_annotation(i, ("@Deprecated", "@Deprecated[strict: true]"))
        return (f"{note}{access} struct S{n}{params}{where} {{\n{fields}"
                f"    public func get(by: {ptype}): Int64 {{ x }}\n"
                f"    public mut func bump(): Unit {{}}\n"
                f"    public prop q: Int64 {{ get() {{ 0 }} }}\n}}")
    if kind == 3:
        payload = "T" if generic else "Int64"
        ctors = f"    | A{n}\n" if change == "enum ctor deleted" else f"    | A{n}\n    | B{n}({payload})\n"
        note = rich_annotation(i, ("@Deprecated",))
        return (f"{note}public enum E{n}{params}{where} {{\n{ctors}"
                f"    public func f(): Int64 {{ 0 }}\n"
                f"    public prop ep: Int64 {{ get() {{ 0 }} }}\n}}")
    if kind == 4:
        added = "    func h(): Int64\n" if change == "interface member func added" else ""
        prop = "" if change == "interface member prop deleted" else "    prop ip: Int64\n"
        return (f"public interface I{n}{params}{where} {{\n    func g(): Int64\n{prop}"
                f"    func d(): Int64 {{ 0 }}\n{added}}}")
    if kind == 5:
        word = "let" if (i // 8) % 2 == 0 else "var"
        if change == "var made let or const":
            word = "const" if word == "let" else "let"
        vtype = "Float64 = 0.0" if change == "var type" else f"Int64 = {i}"
        note = rich_annotation(i, ("@Deprecated",))
        return f"{note}public {word} v{n}: {vtype}"
    if kind == 6:
        target = "Float64" if change == "alias target" else "Int64"
        return f"public type T{n} = {target}"
    # An extend of the struct declared five before.
    s = i - 5
    sparams = "<T>" if rich_generic(s) else ""
    swhere = " where T <: Bound" if rich_generic(s) else ""
    access = "private" if change == "extend member func private" else "public"
    return (f"extend{sparams} Sn{s}{sparams}{swhere} {{\n    {access} func ext{i}(): Int64 {{ 0 }}\n"
            f"    public prop ep{i}: Int64 {{ get() {{ 0 }} }}\n}}")


RICH_HEADER = "public interface Bound {}\npublic open class BaseA {}\npublic open class BaseB {}\n"


def cpp_declaration(i, rich):
    """Declaration i of the old version as C++: what `clang++ -fsyntax-only` reads for the same
    package (classes with virtual members, templates with requires-clauses for the generic ones,
    [[deprecated]] for the annotated ones)."""
    kind = i % 8
    n = f"n{i}"
    generic = rich and rich_generic(i)
    tmpl = "template <typename T>\n    requires Bound<T>\n" if generic else ""
    note = ""
    if rich and (i // 8) % 10 == 1 and kind in (0, 1, 2, 3, 5):
        note = "[[deprecated]] "
    if kind == 0:
        first = "T" if generic else "std::int64_t"
        return f"{tmpl}{note}std::int64_t f{n}({first} a, std::int64_t b) {{ return 0; }}"
    if kind == 1:
        if not rich:
            return (f"class C{n} {{\npublic:\n    virtual std::int64_t m(std::int64_t x) {{ return x; }}\n"
                    f"    std::int64_t v = 0;\n}};")
        return (f"{tmpl}class {note}C{n} : public BaseA {{\npublic:\n    explicit C{n}(std::int64_t x) {{}}\n"
                f"    virtual std::int64_t m(std::int64_t x) {{ return x; }}\n    static void make() {{}}\n"
                f"    virtual void o() {{}}\n    std::int64_t p() const {{ return 0; }}\n    std::int64_t v = 0;\n}};")
    if kind == 2:
        if not rich:
            return (f"struct S{n} {{\n    const std::int64_t x = 0;\n"
                    f"    std::int64_t get() const {{ return x; }}\n}};")
        return (f"{tmpl}struct {note}S{n} {{\n    const std::int64_t x;\n    explicit S{n}(std::int64_t x) : x(x) {{}}\n"
                f"    std::int64_t get(std::int64_t by) const {{ return x; }}\n    void bump() {{}}\n"
                f"    std::int64_t q() const {{ return 0; }}\n}};")
    if kind == 3:
        payload = "T" if generic else "std::int64_t"
        members = ("    std::int64_t f() const { return 0; }\n    std::int64_t ep() const { return 0; }\n"
                   if rich else "")
        return (f"{tmpl}struct {note}E{n} {{\n    enum class Tag {{ A{n}, B{n} }} tag;\n    {payload} payload;\n"
                f"{members}}};")
    if kind == 4:
        members = ("    virtual std::int64_t ip() = 0;\n    virtual std::int64_t d() { return 0; }\n" if rich else "")
        return (f"{tmpl}class I{n} {{\npublic:\n    virtual ~I{n}() = default;\n    virtual std::int64_t g() = 0;\n"
                f"{members}}};")
    if kind == 5:
        word = "const " if not rich or (i // 8) % 2 == 0 else ""
        return f"{note}{word}std::int64_t v{n} = {i};"
    if kind == 6:
        return f"using T{n} = std::int64_t;"
    if not rich:
        return f"static void p{n}(std::int64_t a) {{}}"
    s = i - 5
    stmpl = "template <typename T>\n    requires Bound<T>\n" if rich_generic(s) else ""
    sargs = "<T>" if rich_generic(s) else ""
    return (f"{stmpl}std::int64_t ext{i}(const Sn{s}{sargs}& self) {{ return 0; }}\n"
            f"{stmpl}std::int64_t ep{i}(const Sn{s}{sargs}& self) {{ return 0; }}")


def write_cpp(path, count, rich):
    with open(path, "w") as out:
        out.write("#include <cstdint>\n\nnamespace bench_large {\n\n")
        if rich:
            out.write("template <typename T>\nconcept Bound = true;\nclass BaseA {\npublic:\n"
                      "    virtual ~BaseA() = default;\n};\nclass BaseB {\npublic:\n    virtual ~BaseB() = default;\n};\n\n")
        for i in range(count):
            out.write(cpp_declaration(i, rich))
            out.write("\n")
        out.write("\n} // namespace bench_large\n")


def file_of(i, change):
    """The file index of declaration i; a moved private function goes to the next file."""
    return i // DECLS_PER_FILE + (1 if change == 3 else 0)


def write_package(path, count, new_version, rich):
    files = {}
    for i in range(count):
        if rich:
            files.setdefault(i // DECLS_PER_FILE, []).append(
                rich_declaration(i, rich_change_of(i) if new_version else None))
            continue
        change = change_of(i) if new_version else -1
        files.setdefault(file_of(i, change), []).append(declaration(i, change))
    with open(path, "w") as out:
        out.write("public package bench.large\n")
        if rich:
            out.write(RICH_HEADER)
        for index in sorted(files):
            out.write(f'\n#file "src/part{index}.qv"\n')
            out.write("\n".join(files[index]))
            out.write("\n")


def main():
    global PLAIN_BODIES
    args = [a for a in sys.argv[1:] if a not in ("--plain-bodies", "--rich")]
    PLAIN_BODIES = "--plain-bodies" in sys.argv[1:]
    rich = "--rich" in sys.argv[1:]
    if len(args) != 2 or (PLAIN_BODIES and rich):
        sys.exit("usage: gen_packages.py N OUTDIR [--plain-bodies | --rich]")
    count = int(args[0])
    outdir = args[1]
    os.makedirs(outdir, exist_ok=True)
    write_package(os.path.join(outdir, "old.qvo"), count, False, rich)
    write_package(os.path.join(outdir, "new.qvo"), count, True, rich)
    write_cpp(os.path.join(outdir, "old.cpp"), count, rich)


if __name__ == "__main__":
    main()
