// Keys of declarations across two loads (mangled names, for extends and their members the
// identification texts) and body hashes: what changes them and what does not.
#include <functional>

#include <gtest/gtest.h>

#include "quorvel/hash/ast_hasher.h"
#include "quorvel/mangle/base_mangler.h"
#include "sema_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace Quorvel::AST;
using QvTest::TempDir;
using SemaTest::Loaded;

// The key the checker computes for a declaration.
std::string KeyOf(Decl& d)
{
    // The mangled name is cached in the declaration, so mangling runs at most once per declaration
    // and later calls return the stored text. A name that loading has already filled in, as it
    // does for extends and their members, is returned untouched.
    if (d.mangledName.empty()) {
        d.mangledName = Quorvel::BaseMangler("$").Mangle(d);
    }
    return d.mangledName;
}

// One version of a source text, loaded in isolation. Members are built in declaration order, so
// the directory exists before anything is loaded from it, and it is destroyed only after the
// loaded package.
struct Side {
    TempDir dir;
    Loaded loaded;
    explicit Side(const std::string& text)
    {
        // Both sides of a comparison can use the name p.qvo because each has its own directory. A
        // constructor cannot use ASSERT_TRUE, which returns from the function, so a failed load is
        // recorded here and the test body still runs.
        EXPECT_TRUE(loaded.Load(dir.Write("p.qvo", "package p\n" + text + "\n"))) << loaded.Errors() << text;
    }
};

// Two versions of a package body and the declaration to compare between them. The text after decl
// is looked up with Find in both versions, so it must name the declaration in each, and the first
// match in depth-first order is the one compared.
struct Pair {
    const char* name;
    const char* before;
    const char* after;
    const char* decl;
    // True when the edit must leave the key alone, false when it must give a different key.
    bool sameKey;
};

class KeyTest : public ::testing::TestWithParam<Pair> {};

TEST_P(KeyTest, KeysCompareAsExpected)
{
    const Pair& p = GetParam();
    Side oldSide(p.before);
    Side newSide(p.after);
    Decl* a = oldSide.loaded.Find(p.decl);
    Decl* b = newSide.loaded.Find(p.decl);
    // KeyOf takes a reference, so a name that Find did not meet has to stop the test before the
    // pointers are dereferenced.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Separate EXPECT_EQ and EXPECT_NE let a failure print both keys, which comparing a computed
    // bool with sameKey would not.
    if (p.sameKey) {
        EXPECT_EQ(KeyOf(*a), KeyOf(*b));
    } else {
        EXPECT_NE(KeyOf(*a), KeyOf(*b));
    }
}

// Rows marked true are edits a key must ignore, such as a new return type, a new body or a renamed
// parameter; rows marked false must separate the declarations. An extend is found under the name
// of the type it extends, hence "Int64" as its lookup name. Members of extends ignore the
// interface list: f keeps its key when Int64 <: ToString becomes plain Int64, while the extend
// itself gets another one.
INSTANTIATE_TEST_SUITE_P(
    Pairs, KeyTest,
    ::testing::Values(
        Pair{"return_type", "func f(a: Int64): Int64 { a }", "func f(a: Int64): Bool { true }", "f", true},
        Pair{"parameter_rename", "func f(a: Int64): Unit {}", "func f(b: Int64): Unit {}", "f", true},
        Pair{"default_value", "func f(a!: Int64 = 1): Unit {}", "func f(a!: Int64 = 2): Unit {}", "f", true},
        Pair{"named_flag", "func f(a: Int64): Unit {}", "func f(a!: Int64 = 1): Unit {}", "f", true},
        Pair{"modifiers", "func f(): Unit {}", "public unsafe func f(): Unit {}", "f", true},
        Pair{"annotation", "func f(): Unit {}", "@Frozen\nfunc f(): Unit {}", "f", true},
        Pair{"body", "func f(): Int64 { 1 }", "func f(): Int64 { 2 }", "f", true},
        Pair{"variable_type_and_init", "let v: Int64 = 1", "public var v: Bool = true", "v", true},
        Pair{"class_members_change", "class C { func f(): Unit {} }", "open class C { let x: Int64 = 1 }", "C", true},
        Pair{"generic_parameter_rename", "func f<T>(a: T): Unit {}", "func f<U>(a: U): Unit {}", "f", true},
        Pair{"alias_spelling", "type I = Int64\nfunc f(a: I): Unit {}", "func f(a: Int64): Unit {}", "f", true},
        Pair{"parameter_type", "func f(a: Int64): Unit {}", "func f(a: Int32): Unit {}", "f", false},
        Pair{"parameter_count", "func f(a: Int64): Unit {}", "func f(a: Int64, b: Int64): Unit {}", "f", false},
        Pair{"parameter_lists", "func f(a: Int64): Unit {}", "func f(a: Int64)(b: Int64): Unit {}", "f", false},
        Pair{"generic_argument", "func f(a: Array<Int64>): Unit {}", "func f(a: Array<Int32>): Unit {}", "f", false},
        Pair{"generic_position", "func f<T, U>(a: T): Unit {}", "func f<T, U>(a: U): Unit {}", "f", false},
        Pair{"nesting", "class A { func f(): Unit {} }\nclass B {}", "class A {}\nclass B { func f(): Unit {} }", "f",
             false},
        Pair{"kind_family", "func f(): Unit {}", "let f: Int64 = 1", "f", false},
        Pair{"private_moved_to_another_file", "#file \"a.qv\"\nprivate func f(): Unit {}",
             "#file \"b.qv\"\nprivate func f(): Unit {}", "f", false},
        Pair{"private_same_file", "#file \"a.qv\"\nprivate func f(): Unit {}",
             "#file \"a.qv\"\nprivate func f(): Int64 { 1 }", "f", true},
        Pair{"internal_moved_to_another_file", "#file \"a.qv\"\nfunc f(): Unit {}", "#file \"b.qv\"\nfunc f(): Unit {}",
             "f", true},
        Pair{"extend_member_moved_between_extends", "extend Int64 { func f(): Unit {} }\nextend Int64 <: ToString {}",
             "extend Int64 {}\nextend Int64 <: ToString { func f(): Unit {} }", "f", true},
        Pair{"extend_interface_dropped", "extend Int64 <: ToString {}", "extend Int64 {}", "Int64", false},
        Pair{"extend_interface_replaced", "extend Int64 <: ToString {}", "extend Int64 <: Hashable {}", "Int64", false},
        Pair{"extend_interface_added", "extend Int64 {}", "extend Int64 <: ToString {}", "Int64", false},
        Pair{"extend_interface_through_an_alias", "type S = ToString\nextend Int64 <: S {}",
             "extend Int64 <: ToString {}", "Int64", true},
        Pair{"extend_member_of_an_extend_that_dropped_its_interface", "extend Int64 <: ToString { func f(): Unit {} }",
             "extend Int64 { func f(): Unit {} }", "f", true},
        Pair{"extend_member_of_another_type", "extend Int64 { func f(): Unit {} }",
             "extend Int32 { func f(): Unit {} }", "f", false}),
    [](const ::testing::TestParamInfo<Pair>& info) { return info.param.name; });

// Keys of extends are not unique: two extends of the same type with the same added types in one
// file share one key, so code that matches by key must expect duplicates.
TEST(Keys, ExtendsAreKeyedByExtendedTypeAddedTypesAndFile)
{
    // The six extends before the #file line land in the first file as declarations 0 to 5, and the
    // one after it becomes declaration 0 of the second file. The indices below depend on this
    // order.
    Side side("extend Int64 {}\nextend Int64 {}\nextend Int64 <: ToString & Hashable {}\n"
              "extend Int64 <: Hashable & ToString {}\nextend Int64 <: ToString {}\nextend Int32 {}\n"
              "#file \"b.qv\"\nextend Int64 {}");
    auto& files = side.loaded.package->files;
    ASSERT_EQ(files.size(), 2u);
    auto& first = files[0]->decls;
    EXPECT_EQ(first[0]->mangledName, first[1]->mangledName);
    EXPECT_EQ(first[2]->mangledName, first[3]->mangledName) << "the set of added types counts, not its order";
    EXPECT_NE(first[0]->mangledName, first[2]->mangledName);
    // Declaration 2 adds ToString and Hashable, declaration 4 only ToString, so sharing one added
    // type is not enough for equal keys.
    EXPECT_NE(first[2]->mangledName, first[4]->mangledName);
    EXPECT_NE(first[0]->mangledName, first[5]->mangledName);
    // Both are written "extend Int64 {}" and differ only in the file they belong to.
    EXPECT_NE(first[0]->mangledName, files[1]->decls[0]->mangledName);
}

// For a member of an extend the key is the identification text itself, stored in a second field
// during loading. The test empties the first field to show that the key does not depend on it
// afterwards.
TEST(Keys, ExtendMemberKeysAreFilledAtLoadAndSurviveEmptiedIdentificationTexts)
{
    Side side("extend Int64 {\n  func f(): Unit {}\n}");
    Decl* f = side.loaded.Find("f");
    ASSERT_NE(f, nullptr);
    // This is read directly rather than through KeyOf, which would fill an empty name and hide
    // that loading had left it unset.
    std::string key = f->mangledName;
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(key, f->exportId);
    f->exportId.clear();
    EXPECT_EQ(KeyOf(*f), key);
}

// Two instances load the same text from different directories, so a key that picked up a path or
// an object address would differ between them.
TEST(Keys, ManglingIsDeterministicAndInstanceIndependent)
{
    const char* text = "public class C<T> <: ToString {\n  public func g(a: ?T, b: (Int64, T) -> Unit)(c: CFunc<() -> "
                       "Unit>): This { this }\n"
                       "  public func toString(): String { \"\" }\n}";
    Side a(text);
    Side b(text);
    EXPECT_EQ(KeyOf(*a.loaded.Find("g")), KeyOf(*b.loaded.Find("g")));
    // Comparing the two sides alone would miss a change that alters both alike, so the exact text
    // is pinned as well. Changing the mangling scheme means updating this string.
    EXPECT_EQ(KeyOf(*a.loaded.Find("g")), "$_QN1p1CC1gF0HNat6OptionIG0_EF0uHlG0_EHFCuHvEE");
}

// Two versions of a package in which the function f is compared. The texts may declare helpers
// too, but their bodies are not hashed.
struct BodyPair {
    const char* name;
    const char* before;
    const char* after;
    bool same;
};

class BodyHashTest : public ::testing::TestWithParam<BodyPair> {};

TEST_P(BodyHashTest, BodyHashesCompareAsExpected)
{
    Side a(GetParam().before);
    Side b(GetParam().after);
    // Only the body block is hashed, so the signature of f has no influence on the result. The
    // cast result is used unchecked, which requires f to be a function with a body in every row.
    auto hash = [](Decl* d) {
        auto* f = dynamic_cast<FuncDecl*>(d);
        return ASTHasher::BodyHash(Quorvel::Ptr<const Node>(f->funcBody->body.get()));
    };
    if (GetParam().same) {
        EXPECT_EQ(hash(a.loaded.Find("f")), hash(b.loaded.Find("f")));
    } else {
        EXPECT_NE(hash(a.loaded.Find("f")), hash(b.loaded.Find("f")));
    }
}

// Layout and comments must not count, but local names do: renaming x to y changes the hash,
// although renaming a parameter leaves a key alone. Some rows keep the literals in the same order
// to isolate one aspect: g(a: 1, b: 2) and g(b: 1, a: 2) differ only in argument names, and the
// "structure" row only in whether 2 sits in the else branch or after the if.
INSTANTIATE_TEST_SUITE_P(
    Pairs, BodyHashTest,
    ::testing::Values(
        BodyPair{"reindented", "func g(a!: Int64): Int64 { a }\nfunc f(): Int64 { let x = 1\n g(a: x) }",
                 "func g(a!: Int64): Int64 { a }\n\n\nfunc f(): Int64 {\n      let x = 1\n      g(a:   x)\n}", true},
        BodyPair{"comment", "func f(): Int64 { 1 }", "func f(): Int64 { /* one */ 1 }", true},
        BodyPair{"changed_literal", "func f(): Int64 { 1 }", "func f(): Int64 { 2 }", false},
        BodyPair{"changed_string", "func f(): String { \"a\" }", "func f(): String { \"b\" }", false},
        BodyPair{"argument_name", "func g(a!: Int64, b!: Int64): Int64 { a }\nfunc f(): Int64 { g(a: 1, b: 2) }",
                 "func g(a!: Int64, b!: Int64): Int64 { a }\nfunc f(): Int64 { g(b: 1, a: 2) }", false},
        BodyPair{"operator", "func f(): Int64 { 1 + 2 }", "func f(): Int64 { 1 - 2 }", false},
        BodyPair{"identifier", "func f(): Int64 { let x = 1\n x }", "func f(): Int64 { let y = 1\n y }", false},
        BodyPair{"structure", "func f(): Int64 { if (true) { 1 } else { 2 } }",
                 "func f(): Int64 { if (true) { 1 }\n 2 }", false}),
    [](const ::testing::TestParamInfo<BodyPair>& info) { return info.param.name; });

} // namespace

namespace {

// Each alias is a pair of the previous one, so A1 holds 2 Int64 leaves, A2 holds 4 and A60 would
// hold 2^60. Writing that out would exhaust memory long before the test could fail normally.
TEST(Keys, AliasesThatDoubleAtEveryLevelAreNotWrittenOutWhole)
{
    std::string text = "type A0 = Int64\n";
    for (int i = 1; i <= 60; ++i) {
        text += "type A" + std::to_string(i) + " = (A" + std::to_string(i - 1) + ", A" + std::to_string(i - 1) + ")\n";
    }
    text += "func f(a: A60): Unit {}\nfunc g(a: A2): Unit {}";
    Side side(text);
    std::string key = KeyOf(*side.loaded.Find("f"));
    // The bound is 1048576 characters, far above what a shortened key needs and far below a full
    // expansion.
    EXPECT_LT(key.size(), std::size_t{1} << 20);
    // A2 has just four leaves, so its exact key is pinned to show that small aliases still give a
    // stable text.
    EXPECT_EQ(KeyOf(*side.loaded.Find("g")), "$_QN1p1gF0HTTllETllEEE");
}

} // namespace

namespace {

// Every declaration with its members, enum constructors and property accessors.
void EachDecl(Decl& d, const std::function<void(Decl&)>& f)
{
    // The declaration itself comes before anything nested in it, so an outer declaration is
    // checked ahead of its members.
    f(d);
    // Constructors are held in a list of their own and are walked here in addition to the members.
    if (auto* e = dynamic_cast<EnumDecl*>(&d)) {
        for (const auto& c : e->constructors) {
            EachDecl(*c, f);
        }
    }
    for (const auto& m : d.GetMemberDeclPtrs()) {
        if (m) {
            EachDecl(*m, f);
        }
    }
    // Getters and setters hang off the property in two separate lists and carry identification
    // texts too, so leaving them out would let wrong accessor texts pass.
    if (auto* p = dynamic_cast<PropDecl*>(&d)) {
        for (auto* list : {&p->getters, &p->setters}) {
            for (const auto& acc : *list) {
                EachDecl(*acc, f);
            }
        }
    }
}

// The analysis writes a member's identification text by extending its outer declaration's
// chain; it must read as a whole mangling of the member would.
TEST(Keys, IdentificationTextsOfMembersReadAsAWholeMangling)
{
    // The fixture mixes the things a chain has to carry: type parameters of the outer declaration
    // beside those of the member, This, nested aliases, accessors, private declarations, extends
    // of generic types, enum constructors and constructor parameters that declare fields.
    std::string text = R"(type Pair<A, B> = (A, B)
type P4<T> = Pair<Pair<T, T>, Pair<T, T>>
open class Box<T> {
    init(x: T) {}
    func map<U>(f: (T) -> U, p: P4<U>): Box<U> { Box(f) }
    func same(o: This, t: T): Bool { true }
    mut prop cell: T {
        get() { x }
        set(v) {}
    }
    private func hidden(a: Pair<T, Int64>): Unit {}
}
private class Secret<K> {
    func k(x: K, y: ?K): Unit {}
    var z: Int64 = 0
}
interface Shape<S> {
    func cmp(o: This): Int64
    prop name: String
}
extend<T> Box<T> <: Shape<T> {
    func cmp(o: This): Int64 { 0 }
    func gen<Q>(q: Q, t: T): Unit {}
    prop name: String {
        get() { "" }
    }
}
extend<K> Secret<K> {
    func more(k: K): Unit {}
}
enum Tree<T> {
    | Leaf
    | Node(Tree<T>, T)
    static func make<R>(r: R, t: T): Tree<T> { Leaf }
}
struct Pt {
    Pt(let x: Int64, var y: Float64) {}
}
type A0 = Int64
)";
    // An extended type past the alias expansion budget of one name.
    for (int i = 1; i <= 11; ++i) {
        // Eleven doublings make A11 a type of 2^11 = 2048 Int64 leaves.
        text += "type A" + std::to_string(i) + " = (A" + std::to_string(i - 1) + ", A" + std::to_string(i - 1) + ")\n";
    }
    // The parameters of f use the small aliases A1 and A0, so the large type reaches its text only
    // through the outer extend.
    text += "extend Box<A11> {\n    func f(a: A1, b: A0): Unit {}\n}\n";
    Side side(text);
    // Side only records a failed load, so the package is checked before its files are read.
    ASSERT_NE(side.loaded.package, nullptr);
    const Quorvel::BaseMangler mangler;
    std::size_t checked = 0;
    for (const auto& file : side.loaded.package->files) {
        for (auto* list : {&file->decls, &file->extraDecls}) {
            for (const auto& top : *list) {
                EachDecl(*top, [&](Decl& d) {
                    // The left side was stored during loading, the right side is computed afresh
                    // from the declaration. EXPECT_EQ keeps the walk going, so one run reports
                    // each declaration that differs.
                    EXPECT_EQ(d.exportId, mangler.ExportId(d)) << d.identifier.Val();
                    ++checked;
                });
            }
        }
    }
    // Without this count the test would also pass if the lists were empty and nothing had been
    // compared.
    EXPECT_GT(checked, std::size_t{30});
}

} // namespace
