// Loading: lookup of imported packages, the built-in package, failures, tags, the checker's
// order of calls.
#include <gtest/gtest.h>

#include "quorvel/sema/walker.h"
#include "sema_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using QvTest::TempDir;
using SemaTest::Loaded;

// The imported name is used as a parameter type, so the resolved type of t shows which declaration
// the import led to.
const char* MAIN = "package app\nimport lib.Thing\npublic func use(t: Thing): Unit {}\n";
const char* LIB = "package lib\npublic class Thing {}\n";

// The places an imported package may be found in. The last two share one modules directory and
// differ in whether lib.qvo lies directly in it or in a subdirectory named after the package.
enum class Where { IMPORT_PATH, SEARCH_PATH, MODULES_DIR, MODULES_SUBDIR };

class LookupTest : public ::testing::TestWithParam<Where> {};

TEST_P(LookupTest, ImportedPackageIsFound)
{
    TempDir dir;
    std::string qvo = dir.Write("app.qvo", MAIN);
    Loaded l;
    // Stays empty for the import and search path cases, so those cannot succeed by way of a
    // modules directory.
    std::string modules;
    switch (GetParam()) {
        case Where::IMPORT_PATH:
            dir.Write("imports/lib.qvo", LIB);
            // The first entry holds no lib.qvo, so the lookup has to carry on to the second one
            // instead of giving up.
            l.invocation.globalOptions.importPaths = {dir.Sub("empty"), dir.Sub("imports")};
            break;
        case Where::SEARCH_PATH:
            dir.Write("search/lib.qvo", LIB);
            l.invocation.globalOptions.searchPaths = {dir.Sub("search")};
            break;
        case Where::MODULES_DIR:
            dir.Write("modules/linux/lib.qvo", LIB);
            modules = dir.Sub("modules/linux");
            break;
        case Where::MODULES_SUBDIR:
            dir.Write("modules/linux/lib/lib.qvo", LIB);
            modules = dir.Sub("modules/linux");
            break;
    }
    ASSERT_TRUE(l.Load(qvo, modules)) << l.Errors();
    // A successful load alone would not show that the import was bound. The printed type names
    // both the kind and the declaring package, so it proves that Thing came from lib.
    auto* param = dynamic_cast<Quorvel::AST::FuncDecl*>(l.Find("use"))->funcBody->paramLists[0]->params[0].get();
    EXPECT_EQ(Quorvel::AST::Ty::ToString(param->ty.get()), "Class-lib:Thing");
    EXPECT_TRUE(l.instance->GetImportManager().FindPackage("lib"));
}

INSTANTIATE_TEST_SUITE_P(Everywhere, LookupTest,
                         ::testing::Values(Where::IMPORT_PATH, Where::SEARCH_PATH, Where::MODULES_DIR,
                                           Where::MODULES_SUBDIR));

// All three directories offer a package lib with a declaration Thing, as a class, an interface and
// a struct. The kind of the declaration found therefore tells which directory won.
TEST(Loading, ImportPathsComeBeforeSearchPathsAndTheModulesDirectory)
{
    TempDir dir;
    std::string qvo = dir.Write("app.qvo", MAIN);
    dir.Write("first/lib.qvo", LIB);
    dir.Write("second/lib.qvo", "package lib\npublic interface Thing {}\n");
    dir.Write("third/lib.qvo", "package lib\npublic struct Thing {}\n");
    Loaded l;
    // The search paths are assigned first, so the result cannot come from the order in which the
    // options are set.
    l.invocation.globalOptions.searchPaths = {dir.Sub("second")};
    l.invocation.globalOptions.importPaths = {dir.Sub("first")};
    ASSERT_TRUE(l.Load(qvo, dir.Sub("third"))) << l.Errors();
    EXPECT_EQ(l.instance->GetImportManager().GetLookupDirectories().front(), dir.Sub("first"));
    EXPECT_EQ(l.instance->GetImportManager().FindPackage("lib")->files[0]->decls[0]->astKind,
              Quorvel::AST::ASTKind::CLASS_DECL);
}

TEST(Loading, PathsAreReadWhenTheIndexIsBuilt)
{
    TempDir dir;
    std::string qvo = dir.Write("app.qvo", MAIN);
    dir.Write("late/lib.qvo", LIB);
    Loaded l;
    // Set after the instance was built, as the checker does.
    l.invocation.globalOptions.importPaths.push_back(dir.Sub("late"));
    EXPECT_TRUE(l.Load(qvo)) << l.Errors();
}

// No path is configured and no other file is written, so std.core can only come from the instance
// itself. String is imported by name, while ToString, Hashable, Array, CString and Any are used
// without an import.
TEST(Loading, BuiltInPackageNeedsNoFile)
{
    TempDir dir;
    std::string qvo = dir.Write(
        "p.qvo",
        "package p\nimport std.core.String\npublic class A <: ToString & Hashable {\n"
        "  public let s: String = \"\"\n  public let o: ?Array<Int64> = None\n  public let c: CString\n"
        "  public let x: Any\n}\n");
    Loaded l;
    ASSERT_TRUE(l.Load(qvo)) << l.Errors();
    // Find also looks into members, so the fields of A are reached by their bare names. The type
    // of o shows that the ?T spelling resolves to Option: ?Array<Int64> prints as an Option of an
    // Array.
    auto text = [&](const char* name) { return Quorvel::AST::Ty::ToString(l.Find(name)->ty.get()); };
    EXPECT_EQ(text("s"), "Struct-String");
    EXPECT_EQ(text("o"), "Enum-Option<Struct-Array<Int64>>");
    EXPECT_EQ(text("c"), "CString");
    EXPECT_EQ(text("x"), "Interface-Any");
}

// A package text that must be refused, with a fragment of the expected diagnostic. The fragment
// may occur anywhere in the collected errors.
struct Failure {
    const char* name;
    const char* text;
    const char* message;
};

class FailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(FailureTest, LoadFailsWithADiagnostic)
{
    TempDir dir;
    std::string qvo = dir.Write("bad.qvo", GetParam().text);
    Loaded l;
    EXPECT_FALSE(l.Load(qvo));
    // Checking the message keeps a row from passing because the text was refused for an unrelated
    // reason.
    EXPECT_NE(l.Errors().find(GetParam().message), std::string::npos) << l.Errors();
    // Load has already run the analysis once, so this second call shows that the failure is still
    // reported afterwards.
    EXPECT_FALSE(l.instance->PerformSema());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureTest,
    ::testing::Values(
        Failure{"missing_dependency", "package a\nimport nowhere.Thing\n", "cannot find package 'nowhere'"},
        Failure{"missing_declaration", "package a\nimport std.core.Nothing2\n", "has no declaration 'Nothing2'"},
        Failure{"cyclic_alias", "package a\ntype A = B\ntype B = (Int64, A)\n", "refers to itself"},
        Failure{"self_alias", "package a\ntype A = ?A\n", "type alias 'A' refers to itself"},
        Failure{"cyclic_inheritance", "package a\ninterface I <: J {}\ninterface J <: K {}\ninterface K <: I {}\n",
                "inherits from itself"},
        Failure{"self_inheritance", "package a\nopen class C <: C {}\n", "'C' inherits from itself"},
        Failure{"inheritance_through_alias", "package a\ntype T = I\ninterface I <: T {}\n", "inherits from itself"},
        Failure{"inheritance_through_extend", "package a\ninterface I {}\ninterface J <: I {}\nextend I <: J {}\n",
                "inherits from itself"},
        Failure{"protected_in_primitive_extend", "package a\nextend Int64 {\n  protected func f(): Unit {}\n}\n",
                "cannot be protected"},
        Failure{"protected_in_struct_extend",
                "package a\nstruct S {}\nextend S {\n  protected prop p: Int64 { get() { 0 } }\n}\n",
                "cannot be protected"},
        Failure{"unknown_type", "package a\nfunc f(x: Nope): Unit {}\n", "unknown type 'Nope'"},
        Failure{"wrong_type_arguments", "package a\nlet x: Array<Int64, Int64> = 1\n",
                "wrong number of type arguments"},
        Failure{"malformed", "package a\nfunc (\n", "expected"}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

// The counterpart of the two protected rows above: the same modifier is refused in extends of a
// primitive type or a struct but accepted when a class is extended.
TEST(Loading, ProtectedMemberInExtendOfAClassIsAccepted)
{
    TempDir dir;
    std::string qvo = dir.Write("ok.qvo", "package a\nopen class C {}\nextend C {\n  protected func f(): Unit {}\n}\n");
    Loaded l;
    EXPECT_TRUE(l.Load(qvo)) << l.Errors();
}

TEST(Loading, LongAliasChainIsRejectedWithoutExhaustingTheStack)
{
    TempDir dir;
    std::string text = "package a\n";
    // The modulo closes the chain into a ring: A0 names A1 and so on, until A4999 names A0.
    // Resolving it with one nested call per alias would go thousands of levels deep before the
    // cycle showed.
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        text += "type A" + std::to_string(i) + " = A" + std::to_string((i + 1) % n) + "\n";
    }
    std::string qvo = dir.Write("chain.qvo", text);
    Loaded l;
    EXPECT_FALSE(l.Load(qvo));
    EXPECT_NE(l.Errors().find("refers to itself"), std::string::npos);
}

TEST(Loading, MissingOrUnreadableFileFails)
{
    TempDir dir;
    Loaded l;
    EXPECT_FALSE(l.Load((dir.path / "absent.qvo").string()));
    EXPECT_NE(l.Errors().find("cannot open interface file"), std::string::npos);
    // A fresh instance keeps the diagnostics and state of the first failure out of this case.
    Loaded d;
    EXPECT_FALSE(d.Load(dir.Sub("a_directory.qvo")));
}

// The text of app is valid and lib is found, but Thing inherits from itself. An error inside an
// imported package must therefore reach the result of loading the importing one.
TEST(Loading, DependencyThatFailsFailsTheLoad)
{
    TempDir dir;
    std::string qvo = dir.Write("app.qvo", MAIN);
    dir.Write("imports/lib.qvo", "package lib\npublic class Thing <: Thing {}\n");
    Loaded l;
    l.invocation.globalOptions.importPaths = {dir.Sub("imports")};
    EXPECT_FALSE(l.Load(qvo));
}

// The cycle check marks every declaration it reaches, also those of imported packages: a long
// imported chain outgrows the marks sized for the package's own types.
TEST(Loading, CycleCheckFollowsLongImportedChains)
{
    std::string lib = "package lib\n";
    for (int i = 0; i < 40; ++i) {
        // I0 inherits from I1 and so on up to I39, which ends the chain without a parent. The
        // package app adds just three interfaces of its own, so the imported ones far outnumber
        // them.
        lib += "public interface I" + std::to_string(i) + (i + 1 < 40 ? " <: I" + std::to_string(i + 1) : "") + " {}\n";
    }
    // Both variants walk the long chain. The first, without a cycle, shows that the chain itself
    // is not mistaken for one; the second shows that a real cycle is still found beside it.
    for (bool cycle : {false, true}) {
        SCOPED_TRACE(cycle);
        TempDir dir;
        dir.Write("imports/lib.qvo", lib);
        std::string app = "package app\nimport lib.*\ninterface A <: I0 {}\n";
        // With the cycle X inherits from Y and Y from X, and X also leads into the imported chain
        // through I0. Otherwise X has only I0 as a parent.
        app += cycle ? "interface X <: Y & I0 {}\ninterface Y <: X {}\n"
                     : "interface X <: I0 {}\ninterface Y <: X {}\n";
        std::string qvo = dir.Write("app.qvo", app);
        Loaded l;
        l.invocation.globalOptions.importPaths = {dir.Sub("imports")};
        EXPECT_EQ(l.Load(qvo), !cycle) << l.Errors();
        // The message is tied to the flag as well, so the cyclic variant cannot pass by failing
        // for another reason.
        EXPECT_EQ(l.Errors().find("inherits from itself") != std::string::npos, cycle) << l.Errors();
    }
}

TEST(Loading, CyclicImportFails)
{
    TempDir dir;
    // The package being loaded lies in the import directory itself, so the import of a inside b
    // leads back to this same file.
    std::string qvo = dir.Write("imports/a.qvo", "package a\nimport b.B\npublic class A {}\n");
    dir.Write("imports/b.qvo", "package b\nimport a.A\npublic class B {}\n");
    Loaded l;
    l.invocation.globalOptions.importPaths = {dir.Sub("imports")};
    EXPECT_FALSE(l.Load(qvo));
    EXPECT_NE(l.Errors().find("cyclic import"), std::string::npos) << l.Errors();
}

// Load has already requested the file as "PACKAGE" and then as "lib". Further requests under
// either name must return the same object, since callers hold plain pointers to it, and any name
// that is not the package's own gives null.
TEST(Loading, SecondLoadGivesTheSamePackageAndOtherNamesFail)
{
    TempDir dir;
    std::string qvo = dir.Write("lib.qvo", LIB);
    Loaded l;
    ASSERT_TRUE(l.Load(qvo));
    auto& im = l.instance->GetImportManager();
    EXPECT_EQ(im.LoadPackageFromQvo("lib", qvo), l.package);
    EXPECT_EQ(im.LoadPackageFromQvo("PACKAGE", qvo), l.package);
    EXPECT_EQ(im.LoadPackageFromQvo("other", qvo), nullptr);
}

// Without a package line the name is "default", and Load then skips its second request under the
// package's own name.
TEST(Loading, DefaultPackageLoadsOnce)
{
    TempDir dir;
    std::string qvo = dir.Write("d.qvo", "public func f(): Unit {}\n");
    Loaded l;
    ASSERT_TRUE(l.Load(qvo)) << l.Errors();
    EXPECT_EQ(l.package->fullPackageName, "default");
}

TEST(Loading, EveryNodeCarriesItsPackageTagAndTagsDifferAcrossInstances)
{
    TempDir dir;
    std::string qvo = dir.Write("lib.qvo",
                                "package lib\npublic class Thing {\n  public func f(a: Int64): Int64 { a + 1 }\n}\n");
    Loaded a;
    Loaded b;
    ASSERT_TRUE(a.Load(qvo));
    ASSERT_TRUE(b.Load(qvo));
    // Both instances load the same file, so equal content must not lead to equal tags.
    EXPECT_NE(a.package->tag, b.package->tag);
    int tag = a.package->tag;
    int wrong = 0;
    // The walk starts at the package and asks for the children of each node, which takes it down
    // into the expression a + 1. Mismatches are counted, so a broken tag gives one failure instead
    // of one per node.
    Quorvel::AST::ConstWalker(Quorvel::Ptr<const Quorvel::AST::Node>(a.package.get()),
                              [&](Quorvel::Ptr<const Quorvel::AST::Node> n) {
                                  wrong += n->tag != tag;
                                  return Quorvel::AST::VisitAction::WALK_CHILDREN;
                              })
        .Walk();
    EXPECT_EQ(wrong, 0);
}

// BuildIndex is called directly because Load always passes the address of its placeholder and so
// can never produce a null entry.
TEST(Loading, BuildIndexRefusesANullPackage)
{
    Loaded l;
    std::vector<Quorvel::Ptr<Quorvel::AST::Package>> list{nullptr};
    EXPECT_FALSE(l.instance->GetImportManager().BuildIndex("", l.invocation.globalOptions, list));
}

} // namespace
