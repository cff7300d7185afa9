// Visibility outside the module over loaded fixture pairs (both sides load the same text).
#include <gtest/gtest.h>

#include "tests/tools/qvcompat/rule_harness.h"

namespace {

using QvCompatTest::LoadedPair;

// The declarations visible on each side, one "Kind name" line each, sorted.
std::string VisibleOf(const std::string& text, const std::vector<std::pair<std::string, std::string>>& deps = {})
{
    // Both sides get the same text, so the two visible lists must agree, and either one can stand
    // for the result. A mismatch is reported here, whichever test called.
    LoadedPair pair(text, text, deps);
    EXPECT_TRUE(pair.loaded);
    // EXPECT_TRUE records the failure but does not stop, so this return keeps a pair that did not
    // load from being asked for its declarations.
    if (!pair.loaded) {
        return {};
    }
    std::string oldSide = pair.Visible(true);
    EXPECT_EQ(oldSide, pair.Visible(false));
    return oldSide;
}

TEST(VisibilityTest, PackagesNotSeenOutsideShowNothing)
{
    // The package's own modifier wins over the class's: a public class in an internal package is
    // not listed, while a protected package lets it through.
    EXPECT_EQ(VisibleOf("internal package p\npublic class A { public func f(): Unit {} }\n"), "");
    EXPECT_EQ(VisibleOf("protected package p\npublic class A {}\n"), "ClassDecl A\n");
}

TEST(VisibilityTest, PublicClassWithSuperTypesAndMembers)
{
    // Super types are followed all the way up, so Root and Base are listed without being public.
    // The instance fields mode and size are not listed, yet their enum and struct types are.
    // Hidden, a class used the same way, is not. The initializer of computed brings in helper.
    EXPECT_EQ(VisibleOf(R"(package p
enum Mode { | On | Off }
struct Size { let w: Int64 = 0 }
class Hidden { public init() {} }
func helper(): Int64 { 1 }
interface Base {}
open class Root <: Base {}
public class A <: Root {
    public let shown: Int64 = 0
    let mode: Mode
    let size: Size
    let hidden: Hidden
    let computed: Int64 = helper()
    protected func p(): Unit {}
    func q(): Unit {}
    protected prop r: Int64 { get() { 0 } }
    init() { mode = Mode.On; size = Size(); hidden = Hidden() }
}
)"),
              "ClassDecl A\nClassDecl Root\nEnumDecl Mode\nFuncDecl helper\nFuncDecl p\nInterfaceDecl Base\n"
              "PropDecl r\nStructDecl Size\nVarDecl shown\n");
}

TEST(VisibilityTest, ProtectedFunctionsOfClassExtendsOnly)
{
    // Of the three protected functions only d is listed, because its extend is of a class; a and b
    // belong to a struct and an enum.
    EXPECT_EQ(VisibleOf(R"(package p
public enum E { | X
    protected func a(): Unit {}
}
public struct S { protected func b(): Unit {} }
public class C {}
extend C { protected func d(): Unit {} }
)"),
              "ClassDecl C\nEnumDecl E\nExtendDecl C\nFuncDecl d\nStructDecl S\n");
}

TEST(VisibilityTest, ConstBodiesAndInitializersMakeWhatTheyUseVisible)
{
    // The body of the const function f is walked, giving called, Made with its init, and Owner
    // with shown. The body of g is not, so notWalked is missing. The types of the public variables
    // e and k do not bring in E or K.
    EXPECT_EQ(
        VisibleOf(R"(package p
func called(): Int64 { 1 }
func notWalked(): Int64 { 2 }
func fromInit(): Int64 { 3 }
class Made { public const init() {} }
class Owner { public static func shown(): Int64 { 4 } }
enum E { | X }
class K {}
public const func f(): Int64 { let m = Made(); called() + Owner.shown() }
public func g(): Int64 { notWalked() }
public const LIMIT: Int64 = fromInit()
public let e: E = E.X
public let k: ?K = None
)"),
        "ClassDecl Made\nClassDecl Owner\nFuncDecl called\nFuncDecl f\nFuncDecl fromInit\nFuncDecl g\nFuncDecl init\n"
        "FuncDecl shown\nVarDecl LIMIT\nVarDecl e\nVarDecl k\n");
}

TEST(VisibilityTest, ExtendsByOwnerAndInterfaces)
{
    const std::pair<std::string, std::string> q = {"q.qvo",
                                                   "public package q\npublic class Open {}\nclass Closed {}\n"};
    // Shown's extend is listed through its public owner although Secret is private. For the
    // built-in types the interface decides: Known lets Int64 through, Secret holds Bool back.
    EXPECT_EQ(VisibleOf(R"(package p
import q.Open
private interface Secret {}
interface Known {}
class Local {}
public class Shown {}
extend Shown <: Secret {}
extend Int64 <: Known {}
extend Bool <: Secret {}
extend Local {}
)",
                        {q}),
              "ClassDecl Shown\nExtendDecl Int64\nExtendDecl Shown\n");
}

TEST(VisibilityTest, NullIsNotVisible)
{
    LoadedPair pair("package p\npublic class A {}\n", "package p\n");
    ASSERT_TRUE(pair.loaded);
    EXPECT_FALSE(pair.diff->IsVisibleOutsideModule(nullptr));
    EXPECT_TRUE(pair.diff->IsVisibleOutsideModule(pair.Find(true, "A")));
    // A null owner counts as visible, the opposite of a null declaration above.
    EXPECT_TRUE(pair.diff->IsOwnerVisible(nullptr));
}

} // namespace
