// The Diff's views against its copying accessors, over every pair of the diff tests: each view
// lists exactly the accessor's elements in the accessor's order; a modified pair's member view is
// that of its old declaration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/ast/ast_queries.h"

namespace {

using namespace QvCompatTest;
using Quorvel::Ptr;
using namespace Quorvel::AST;

// Copies a set or a view into a vector, so that the two kinds of range can be compared with one
// equality that checks order as well as content.
template <typename Range>
std::vector<Ptr<Decl>> Elements(const Range& range)
{
    return std::vector<Ptr<Decl>>(range.begin(), range.end());
}

// The overloads for a map and for a span give the same vector type. The map's iteration order
// becomes the order that the span has to reproduce.
std::vector<DeclPtrPair> Pairs(const DeclMap& map)
{
    return std::vector<DeclPtrPair>(map.begin(), map.end());
}

std::vector<DeclPtrPair> Pairs(std::span<const DeclPtrPair> view)
{
    return std::vector<DeclPtrPair>(view.begin(), view.end());
}

// Every declaration the member queries may be asked about: the top-level declarations and
// imports of both sides.
std::vector<Ptr<Decl>> Candidates(const LoadedPair& pair)
{
    std::vector<Ptr<Decl>> decls;
    for (const PackageLoader* loader : {&pair.oldLoader, &pair.newLoader}) {
        for (const auto& file : loader->GetPackage()->files) {
            // Each file keeps declarations in two lists, and imports in a third of another element
            // type, which is why the imports need a loop of their own.
            for (const auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& decl : *list) {
                    decls.push_back(decl.get());
                }
            }
            for (const auto& spec : file->imports) {
                decls.push_back(spec.get());
            }
        }
    }
    return decls;
}

// The old declaration's members, enum constructors included.
std::vector<Ptr<Decl>> MemberList(Ptr<Decl> decl)
{
    std::vector<Ptr<Decl>> members = decl->GetMemberDeclPtrs();
    // Constructors are appended because the diff treats them as members while GetMemberDeclPtrs
    // does not return them. Without them no partner of an enum constructor would be asked for.
    if (decl->astKind == ASTKind::ENUM_DECL) {
        for (const auto& ctor : dynamic_cast<EnumDecl&>(*decl).constructors) {
            members.push_back(ctor.get());
        }
    }
    return members;
}

// Takes one view of the declaration and holds it against the separate accessor calls. The
// declaration must not be null, since it is described and its members are read; the null case has
// a test of its own.
void ExpectMemberViewsMatch(const Diff& diff, Ptr<Decl> decl)
{
    SCOPED_TRACE(DescribeDecl(decl));
    MemberDiffView view = diff.Members(decl);
    EXPECT_EQ(view.Compared(), diff.HasMemberDiff(decl));
    // Both sides become vectors, so equal content in another order fails. Callers that switch from
    // an accessor to its view thus visit the members in the same sequence.
    EXPECT_EQ(Elements(view.Deleted()), Elements(diff.GetDeletedMembers(decl)));
    EXPECT_EQ(Elements(view.Added()), Elements(diff.GetAddedMembers(decl)));
    EXPECT_EQ(Elements(view.Kept()), Elements(diff.GetModifiedMembers(decl)));
    DeclMap map = diff.GetModifiedMemberMap(decl);
    EXPECT_EQ(Pairs(view.KeptPairs()), Pairs(map));
    // The partner lookup is also asked about nodes that have no partner: added members, which
    // belong to the new side, the declaration itself, and null. For each, the view has to give the
    // same answer as the search in the copied map.
    std::vector<Ptr<Decl>> asked = MemberList(decl);
    for (const auto& added : diff.GetAddedMembers(decl)) {
        asked.push_back(added);
    }
    asked.push_back(decl);
    asked.push_back(nullptr);
    for (const auto& member : asked) {
        // DescribeDecl throws on null, so the failure text names the null entry by hand.
        EXPECT_EQ(view.PartnerOf(member), FindNewDecl(member, map)) << (member ? DescribeDecl(member) : "null");
    }
}

// Rebuilds the list of each kind by filtering the modified map in map order, then checks the
// diff's own list, its member views and its visibility entries against it. These lists are
// parallel: index i means the same pair in each of them.
void ExpectModifiedPairsMatch(const Diff& diff)
{
    std::size_t total = 0;
    for (unsigned int kind = 0; kind < ASTKIND_COUNT; ++kind) {
        std::vector<DeclPtrPair> expected;
        for (const auto& entry : diff.GetModifiedDeclMap()) {
            // The old declaration's kind is enough to sort a pair, because declarations of
            // different kinds are never paired.
            if (static_cast<unsigned int>(entry.first->astKind) == kind) {
                expected.emplace_back(entry.first, entry.second);
            }
        }
        const auto pairs = diff.ModifiedPairs(static_cast<ASTKind>(kind));
        EXPECT_EQ(Pairs(pairs), expected) << ASTKindWord(static_cast<ASTKind>(kind));
        // Each pair's member view is that of its old declaration.
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // One view is reached by kind and index, the other by looking up the old declaration.
            // Equal contents show that a caller walking the pairs by index can do without the
            // lookup.
            const MemberDiffView kept = diff.PairMembers(static_cast<ASTKind>(kind), i);
            const MemberDiffView found = diff.Members(pairs[i].first);
            EXPECT_EQ(kept.Compared(), found.Compared());
            EXPECT_EQ(Elements(kept.Deleted()), Elements(found.Deleted()));
            EXPECT_EQ(Elements(kept.Added()), Elements(found.Added()));
            EXPECT_EQ(Pairs(kept.KeptPairs()), Pairs(found.KeptPairs()));
        }
        std::span<const PairVisibility> visibility = diff.ModifiedPairVisibility(static_cast<ASTKind>(kind));
        // The loop below indexes both lists by one counter, so a length mismatch has to stop here.
        // An ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(visibility.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(visibility[i].oldVisible, diff.IsVisibleOutsideModule(expected[i].first));
            EXPECT_EQ(visibility[i].newVisible, diff.IsVisibleOutsideModule(expected[i].second));
        }
        total += expected.size();
    }
    // The lists per kind have to add up to the whole map. A pair whose kind fell outside the
    // loop's range would show up only in this sum.
    EXPECT_EQ(total, diff.GetModifiedDeclMap().size());
}

TEST(DiffViewsTest, EveryViewListsItsAccessorsElementsInOrder)
{
    for (const TextPair& texts : AllDiffPairs()) {
        SCOPED_TRACE(texts.name);
        LoadedPair pair(texts);
        ASSERT_TRUE(pair.loaded);
        ExpectModifiedPairsMatch(*pair.diff);
        // Declarations of the new side, and those that found no partner, are asked about too, so
        // view and accessor must also agree where there is nothing to report.
        for (const auto& decl : Candidates(pair)) {
            ExpectMemberViewsMatch(*pair.diff, decl);
        }
    }
}

// The extend compared twice holds the unions; its views say the same as the accessors (above) and
// the partner of the kept member is that of the last comparison.
TEST(DiffViewsTest, AnExtendComparedTwiceShowsTheUnion)
{
    LoadedPair pair(EXTEND_COMPARED_TWICE);
    ASSERT_TRUE(pair.loaded);
    auto oldExtend = pair.Find(true, "Int64");
    // Deleted b, added c and kept a make one entry each, although the old extend was compared with
    // two new ones: a member seen in both comparisons is listed once.
    MemberDiffView view = pair.diff->Members(oldExtend);
    ASSERT_TRUE(view.Compared());
    EXPECT_EQ(view.Deleted().size(), 1u);
    EXPECT_EQ(view.Added().size(), 1u);
    ASSERT_EQ(view.KeptPairs().size(), 1u);
    Ptr<Decl> second = pair.newLoader.GetPackage()->files[1]->decls[0].get();
    EXPECT_EQ(view.PartnerOf(view.KeptPairs()[0].first), second->GetMemberDeclPtrs()[0]);
    ExpectMemberViewsMatch(*pair.diff, oldExtend);
}

// The class A has a struct as its counterpart and so was never compared. Its view is a usable
// empty one, and Compared() is what separates it from a comparison that found no difference.
TEST(DiffViewsTest, AnUncomparedDeclarationHasEmptyViews)
{
    LoadedPair pair(KIND_CHANGE);
    ASSERT_TRUE(pair.loaded);
    MemberDiffView view = pair.diff->Members(pair.Find(true, "A"));
    EXPECT_FALSE(view.Compared());
    EXPECT_TRUE(view.Deleted().empty());
    EXPECT_TRUE(view.Added().empty());
    EXPECT_TRUE(view.Kept().empty());
    EXPECT_TRUE(view.KeptPairs().empty());
    // Null is accepted and gives an uncompared view, so callers may pass on the result of a failed
    // lookup unchecked.
    EXPECT_FALSE(pair.diff->Members(nullptr).Compared());
    // Asking for a kind that has no pairs gives an empty list.
    EXPECT_TRUE(pair.diff->ModifiedPairs(ASTKind::CLASS_DECL).empty());
}

// One change between two versions of a package and the bits (within a mask) that the pair of
// the declaration named T records.
struct UnchangedCase {
    const char* what;
    std::string before;
    std::string after;
    // The kind whose list holds the pair of T. A wrong kind here makes the search for T fail
    // instead of passing unnoticed.
    ASTKind kind;
    // The bits expected after masking. A bit outside the mask has no influence on the case and
    // cannot be expected either.
    std::uint8_t expected;
};

// Wraps both versions of a case in the same head and tail, diffs them, and compares the masked
// bits of the pair named T. The head's declarations are alike on both sides, so the case alone
// makes the difference.
void ExpectUnchangedBits(const std::string& head, const std::string& tail, std::uint8_t mask,
                         const std::vector<UnchangedCase>& cases)
{
    for (const UnchangedCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedPair pair(head + c.before + tail, head + c.after + tail);
        ASSERT_TRUE(pair.loaded);
        const auto pairs = pair.diff->ModifiedPairs(c.kind);
        const auto unchanged = pair.diff->ModifiedPairsUnchanged(c.kind);
        // The bits are stored beside the pairs, not in them: entry i belongs to pair i of the same
        // kind, which needs equal lengths.
        ASSERT_EQ(unchanged.size(), pairs.size());
        bool found = false;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // The head can add pairs of the same kind, such as the class Box beside a class T, so
            // T is found by name and not taken as the first entry.
            if (pairs[i].first->identifier.Val() == "T") {
                EXPECT_EQ(unchanged[i] & mask, c.expected);
                found = true;
            }
        }
        // Without this check a case whose T did not pair at all would run no comparison and still
        // pass.
        EXPECT_TRUE(found);
    }
}

// What a modified pair kept unchanged: the bits of the pair of T after one change.
TEST(DiffViewsTest, UnchangedPartsOfAModifiedPair)
{
    // A set bit promises that the part is unchanged. Expecting TYPES therefore means that the
    // member list changed, and expecting MEMBERS means that the inherited types did.
    constexpr std::uint8_t BOTH = PairUnchanged::INHERITED_TYPES | PairUnchanged::MEMBERS;
    constexpr std::uint8_t TYPES = PairUnchanged::INHERITED_TYPES;
    constexpr std::uint8_t MEMBERS = PairUnchanged::MEMBERS;
    const std::string head = "package p\npublic interface I {}\npublic interface J {}\n";
    const std::vector<UnchangedCase> cases = {
        {"nothing", "public open class T <: I { public func f(): Unit {} }",
         "public open class T <: I { public func f(): Unit {} }", ASTKind::CLASS_DECL, BOTH},
        {"a body, a return type", "public open class T { public func f(): Int64 { 1 } }",
         "public open class T { public func f(): Bool { true } }", ASTKind::CLASS_DECL, BOTH},
        {"a modifier", "public open class T { public func f(): Unit {} }",
         "public open class T { protected func f(): Unit {} }", ASTKind::CLASS_DECL, TYPES},
        {"const", "public open class T { public func f(): Int64 { 1 } }",
         "public open class T { public const func f(): Int64 { 1 } }", ASTKind::CLASS_DECL, TYPES},
        {"@Frozen", "public open class T { public func f(): Unit {} }",
         "public open class T { @Frozen\npublic func f(): Unit {} }", ASTKind::CLASS_DECL, TYPES},
        {"@Deprecated made strict", "public open class T { @Deprecated\npublic func f(): Unit {} }",
         "public open class T { @Deprecated[strict: true]\npublic func f(): Unit {} }", ASTKind::CLASS_DECL, TYPES},
        {"@Deprecated's message", "public open class T { @Deprecated[message: \"a\"]\npublic func f(): Unit {} }",
         "public open class T { @Deprecated[message: \"b\"]\npublic func f(): Unit {} }", ASTKind::CLASS_DECL, BOTH},
        {"members reordered", "public open class T { public func f(): Unit {}\npublic func g(): Unit {} }",
         "public open class T { public func g(): Unit {}\npublic func f(): Unit {} }", ASTKind::CLASS_DECL, TYPES},
        {"a member added", "public open class T { public func f(): Unit {} }",
         "public open class T { public func f(): Unit {}\npublic func g(): Unit {} }", ASTKind::CLASS_DECL, TYPES},
        {"an interface replaced", "public struct T <: I {}", "public struct T <: J {}", ASTKind::STRUCT_DECL, MEMBERS},
        {"interfaces reordered", "public interface T <: I & J {}", "public interface T <: J & I {}",
         ASTKind::INTERFACE_DECL, MEMBERS},
        {"an enum constructor added", "public enum T { | A }", "public enum T { | A | B }", ASTKind::ENUM_DECL, TYPES},
        {"a function", "public func T(): Unit {}", "public func T(): Int64 { 1 }", ASTKind::FUNC_DECL, BOTH},
    };
    ExpectUnchangedBits(head, "\n", BOTH, cases);
}

// MEMBER_VARIABLES: with the same member lists, the variables keep their var flag, type object,
// simple initializer and visibility.
TEST(DiffViewsTest, UnchangedMemberVariables)
{
    // MEMBER_VARIABLES builds on MEMBERS: it can be set only when the member lists agree. That is
    // why the case with an added variable expects 0 and not MEMBER_VARIABLES alone.
    constexpr std::uint8_t KEPT = PairUnchanged::MEMBERS | PairUnchanged::MEMBER_VARIABLES;
    constexpr std::uint8_t MEMBERS = PairUnchanged::MEMBERS;
    constexpr ASTKind STRUCT = ASTKind::STRUCT_DECL;
    // The head opens the struct T and the tail closes it, so the cases supply members only. Some
    // cases have equal text on both sides and still lose the bit: the type Box is one object per
    // loaded package, and a call such as f() is not a simple initializer. A cleared bit thus means
    // "not known to be the same", never "changed".
    ExpectUnchangedBits(
        "package p\npublic class Box {}\npublic func f(): Int64 { 1 }\npublic struct T {\n", "\n}\n", KEPT,
        {
            {"nothing", "public var a: Int64 = 0", "public var a: Int64 = 0", STRUCT, KEPT},
            {"no initializer", "public var a: Int64", "public var a: Int64", STRUCT, KEPT},
            {"a function's body", "public func g(): Int64 { 1 }", "public func g(): Int64 { 2 }", STRUCT, KEPT},
            {"var made let", "public var a: Int64 = 0", "public let a: Int64 = 0", STRUCT, MEMBERS},
            {"a type", "public var a: Int64 = 0", "public var a: Bool = false", STRUCT, MEMBERS},
            {"a class type (two instances' objects)", "public var a: Box = Box()", "public var a: Box = Box()", STRUCT,
             MEMBERS},
            {"an initial value", "public var a: Int64 = 0", "public var a: Int64 = 1", STRUCT, MEMBERS},
            {"an initializer added", "public var a: Int64", "public var a: Int64 = 1", STRUCT, MEMBERS},
            {"a call as initializer", "public var a: Int64 = f()", "public var a: Int64 = f()", STRUCT, MEMBERS},
            {"a member added", "public var a: Int64 = 0", "public var a: Int64 = 0\npublic var b: Int64 = 0", STRUCT,
             0},
            // Read by a @Frozen function, a private variable is visible outside the
            // module; without the reader it is not.
            {"visibility", "private var a: Int64 = 0\n@Frozen\npublic func g(): Int64 { a }",
             "private var a: Int64 = 0\n@Frozen\npublic func g(): Int64 { 0 }", STRUCT, MEMBERS},
        });
}

// GENERICS: neither declaration has a generic part; MEMBER_GENERICS: with the same members, no
// member function (nor enum constructor) of either has one.
TEST(DiffViewsTest, DeclarationsAndMembersWithoutGenerics)
{
    // Unlike the other bits, the two generics bits state an absence and not a sameness. T<A> on
    // both sides is unchanged but still clears GENERICS, because a generic part exists.
    constexpr std::uint8_t OWN = PairUnchanged::GENERICS;
    constexpr std::uint8_t MEMBERS = PairUnchanged::MEMBERS | PairUnchanged::MEMBER_GENERICS;
    // The expectation for equal member lists in which some member function is generic: MEMBERS
    // stays and MEMBER_GENERICS goes.
    constexpr std::uint8_t SAME = PairUnchanged::MEMBERS;
    // Either side is enough to clear a bit: T becoming T<A> clears GENERICS, and so does T<A>
    // becoming T. A class T<A> without members keeps both member bits. After an added member both
    // are gone, although neither function is generic, because MEMBER_GENERICS needs equal lists
    // first.
    ExpectUnchangedBits(
        "package p\n", "\n", OWN | MEMBERS,
        {
            {"none", "public class T { public func f(): Unit {} }", "public class T { public func f(): Unit {} }",
             ASTKind::CLASS_DECL, OWN | MEMBERS},
            {"a generic class", "public class T<A> {}", "public class T<A> {}", ASTKind::CLASS_DECL, MEMBERS},
            {"made generic", "public struct T {}", "public struct T<A> {}", ASTKind::STRUCT_DECL, MEMBERS},
            {"a generic member function", "public class T { public func f<A>(): Unit {} }",
             "public class T { public func f<A>(): Unit {} }", ASTKind::CLASS_DECL, OWN | SAME},
            {"a member function made generic", "public interface T { func f(): Unit }",
             "public interface T { func f<A>(): Unit }", ASTKind::INTERFACE_DECL, OWN | SAME},
            {"an enum constructor", "public enum T { | A(Int64) }", "public enum T { | A(Int64) }", ASTKind::ENUM_DECL,
             OWN | MEMBERS},
            {"a member added", "public class T { public func f(): Unit {} }",
             "public class T { public func f(): Unit {}\npublic func g(): Unit {} }", ASTKind::CLASS_DECL, OWN},
            {"a generic function", "public func T<A>(x: Int64): Unit {}", "public func T(x: Int64): Unit {}",
             ASTKind::FUNC_DECL, MEMBERS},
            {"a function", "public func T(x: Int64): Unit {}", "public func T(x: Int64): Unit {}", ASTKind::FUNC_DECL,
             OWN | MEMBERS},
        });
}

// MEMBER_SIGNATURES: with the same members, the parameters, return and property types, and the
// bodies the member rules compare are the same too (types by object, or generic on both sides).
TEST(DiffViewsTest, UnchangedMemberSignatures)
{
    // As with the variables, the signature bit rests on equal member lists, so the possible
    // results in this mask are both bits, MEMBERS alone, or 0.
    constexpr std::uint8_t KEPT = PairUnchanged::MEMBERS | PairUnchanged::MEMBER_SIGNATURES;
    constexpr std::uint8_t MEMBERS = PairUnchanged::MEMBERS;
    constexpr ASTKind STRUCT = ASTKind::STRUCT_DECL;
    // What counts depends on what the member rules look at. Changing g from 1 to 2 keeps the bit
    // for a plain function and clears it for a @Frozen one, and the same goes for a @Frozen
    // property's getter. A variable's value is left to MEMBER_VARIABLES. The parameter of type A
    // keeps the bit although each side has its own A, since generic types on both sides are
    // accepted; the class Box is not.
    ExpectUnchangedBits(
        "package p\npublic class Box {}\npublic struct T {\n", "\n}\n", KEPT,
        {
            {"nothing", "public func g(a: Int64, b!: Int64 = 1): Int64 { a }",
             "public func g(a: Int64, b!: Int64 = 1): Int64 { a }", STRUCT, KEPT},
            {"the body of a plain function", "public func g(): Int64 { 1 }", "public func g(): Int64 { 2 }", STRUCT,
             KEPT},
            {"a variable's value", "public var a: Int64 = 0", "public var a: Int64 = 1", STRUCT, KEPT},
            {"a generic parameter", "public func g<A>(a: A): Unit {}", "public func g<A>(a: A): Unit {}", STRUCT, KEPT},
            {"a constructor", "public init(x: Int64) {}", "public init(x: Int64) {}", STRUCT, KEPT},
            {"the body of a @Frozen function", "@Frozen\npublic func g(): Int64 { 1 }",
             "@Frozen\npublic func g(): Int64 { 2 }", STRUCT, MEMBERS},
            {"a parameter renamed", "public func g(a: Int64): Unit {}", "public func g(b: Int64): Unit {}", STRUCT,
             MEMBERS},
            {"a parameter made named", "public func g(a: Int64): Unit {}", "public func g(a!: Int64): Unit {}", STRUCT,
             MEMBERS},
            {"a default value added", "public func g(a!: Int64): Unit {}", "public func g(a!: Int64 = 1): Unit {}",
             STRUCT, MEMBERS},
            {"a class-typed parameter (two instances' objects)", "public func g(a: Box): Unit {}",
             "public func g(a: Box): Unit {}", STRUCT, MEMBERS},
            {"a return type", "public func g(): Int64 { 1 }", "public func g(): Bool { true }", STRUCT, MEMBERS},
            {"a property's type", "public prop q: Int64 { get() { 0 } }", "public prop q: Bool { get() { false } }",
             STRUCT, MEMBERS},
            {"a @Frozen property's getter", "@Frozen\npublic prop q: Int64 { get() { 0 } }",
             "@Frozen\npublic prop q: Int64 { get() { 1 } }", STRUCT, MEMBERS},
        });
    // Interfaces and enums need a head without the enclosing struct, hence the second call. When a
    // constructor's payload goes from Int64 to Bool its key changes, so the member lists already
    // differ and both bits fall, not just the signature bit.
    ExpectUnchangedBits(
        "package p\npublic class Box {}\n", "\n", KEPT,
        {
            {"an interface", "public interface T { func g(): Int64\nprop p: Int64 }",
             "public interface T { func g(): Int64\nprop p: Int64 }", ASTKind::INTERFACE_DECL, KEPT},
            {"an interface function's class-typed return", "public interface T { func g(): Box }",
             "public interface T { func g(): Box }", ASTKind::INTERFACE_DECL, MEMBERS},
            {"an enum", "public enum T { | A | B(Int64)\npublic func f(): Int64 { 0 } }",
             "public enum T { | A | B(Int64)\npublic func f(): Int64 { 0 } }", ASTKind::ENUM_DECL, KEPT},
            {"an enum constructor's payload type (another key)", "public enum T { | A | B(Int64) }",
             "public enum T { | A | B(Bool) }", ASTKind::ENUM_DECL, 0},
        });
}

// A change of the top-level declaration T: the DECLARATION and SIGNATURE bits of its pair, and a
// rule the registry reports for it (none: nothing reported). The rules that pass over a pair on
// those bits can only report what changes a bit they skip on.
struct TopLevelCase {
    // Names the case in the failure trace. It is used by the check of the bits and by the check of
    // the report.
    const char* what;
    std::string before;
    std::string after;
    ASTKind kind;
    std::uint8_t expected;
    // The two forms differ in strictness. A rule has to be among those reported, and others may
    // appear beside it; an empty value demands that the report has no entry at all.
    std::optional<RuleId> reported;
};

// Checks each case twice: first the bits of T's pair, then the registry's report on the same two
// texts. Together they tie a cleared bit to the rule that depends on it, so a rule that skips a
// pair on the wrong bit loses its entry and fails here.
void ExpectTopLevelCases(const std::vector<TopLevelCase>& cases)
{
    constexpr std::uint8_t MASK = PairUnchanged::DECLARATION | PairUnchanged::SIGNATURE;
    const std::string head = "package p\npublic class Box {}\n";
    for (const TopLevelCase& c : cases) {
        // The helper takes a list, so each case is handed over as a list of one. It loads and
        // diffs its own copy of the texts and sets its own trace, which is why the trace for the
        // report starts after it.
        ExpectUnchangedBits(head, "\n", MASK, {{c.what, c.before, c.after, c.kind, c.expected}});
        SCOPED_TRACE(c.what);
        // Has to join head, case and newline exactly as the helper above does; otherwise the bits
        // and the report would describe different packages.
        LoadedPair pair(head + c.before + "\n", head + c.after + "\n");
        ASSERT_TRUE(pair.loaded);
        std::vector<RuleId> reported;
        std::string names;
        // API and ABI rules run together, so a rule that applies to only one of the modes can
        // still be found.
        for (const Entry& entry : RunRegistry(*pair.diff, Mode::BOTH)) {
            reported.push_back(entry.rule);
            // The names are collected only for the failure text, which then shows what was
            // reported in place of the expected rule.
            names += std::string(RuleName(entry.rule)) + " ";
        }
        if (c.reported) {
            EXPECT_NE(std::find(reported.begin(), reported.end(), *c.reported), reported.end()) << names;
        } else {
            EXPECT_TRUE(reported.empty()) << names;
        }
    }
}

// The bits of a top-level pair: both, the head only, the signature only.
constexpr std::uint8_t BOTH = PairUnchanged::DECLARATION | PairUnchanged::SIGNATURE;
// The expected value names what is left. A changed return type therefore expects HEAD, and a
// changed modifier expects SIGNATURE.
constexpr std::uint8_t HEAD = PairUnchanged::DECLARATION;
constexpr std::uint8_t SIGNATURE = PairUnchanged::SIGNATURE;

TEST(DiffViewsTest, UnchangedTopLevelFunctions)
{
    constexpr ASTKind FUNC = ASTKind::FUNC_DECL;
    // Parameters, their names, order and defaults, and the return type belong to SIGNATURE;
    // modifiers, annotations and visibility belong to DECLARATION. For const and @Frozen functions
    // the body counts as signature, and taking const or @Frozen away clears both bits. Visibility
    // can change while T's own text stays the same: an internal T is visible outside the module
    // only as long as the @Frozen g calls it. The Box parameter clears SIGNATURE yet nothing is
    // reported, because the rules then compare in full and find no change.
    ExpectTopLevelCases({
        {"nothing", "public func T(a: Int64, b!: Int64 = 1): Int64 { a }",
         "public func T(a: Int64, b!: Int64 = 1): Int64 { a }", FUNC, BOTH, std::nullopt},
        {"the body of a plain function", "public func T(): Int64 { 1 }", "public func T(): Int64 { 2 }", FUNC, BOTH,
         std::nullopt},
        {"@Deprecated's message", "@Deprecated[message: \"a\"]\npublic func T(): Unit {}",
         "@Deprecated[message: \"b\"]\npublic func T(): Unit {}", FUNC, BOTH, std::nullopt},
        {"a return type", "public func T(): Int64 { 1 }", "public func T(): Bool { true }", FUNC, HEAD,
         RuleId::FuncReturnTypeChangedNotSubtype},
        {"a named parameter renamed", "public func T(a!: Int64): Unit {}", "public func T(b!: Int64): Unit {}", FUNC,
         HEAD, RuleId::NamedParamRenamed},
        {"a parameter made named", "public func T(a: Int64): Unit {}", "public func T(a!: Int64): Unit {}", FUNC, HEAD,
         RuleId::UnnamedParamMadeNamed},
        {"a default value deleted", "public func T(a!: Int64 = 1): Unit {}", "public func T(a!: Int64): Unit {}", FUNC,
         HEAD, RuleId::NamedParamDefaultValueDeleted},
        {"parameters swapped", "public func T(a!: Int64, b!: Int64): Unit {}",
         "public func T(b!: Int64, a!: Int64): Unit {}", FUNC, HEAD, RuleId::FuncNamedParamOrderChanged},
        {"a const function's default value", "public const func T(a!: Int64 = 1): Int64 { 1 }",
         "public const func T(a!: Int64 = 2): Int64 { 1 }", FUNC, HEAD,
         RuleId::ConstOrFrozenFuncParamDefaultValueChanged},
        {"a class-typed parameter (two instances' objects)", "public func T(a: Box): Unit {}",
         "public func T(a: Box): Unit {}", FUNC, HEAD, std::nullopt},
        {"the body of a const function", "public const func T(): Int64 { 1 }", "public const func T(): Int64 { 2 }",
         FUNC, HEAD, RuleId::ConstOrFrozenFuncBodyChanged},
        {"the body of a @Frozen function", "@Frozen\npublic func T(): Int64 { 1 }",
         "@Frozen\npublic func T(): Int64 { 2 }", FUNC, HEAD, RuleId::ConstOrFrozenFuncBodyChanged},
        {"made unsafe", "public func T(): Unit {}", "public unsafe func T(): Unit {}", FUNC, SIGNATURE,
         RuleId::GlobalFuncUnsafeAdded},
        {"const removed", "public const func T(): Int64 { 1 }", "public func T(): Int64 { 1 }", FUNC, 0,
         RuleId::GlobalFuncConstDeleted},
        {"made internal", "public func T(): Unit {}", "internal func T(): Unit {}", FUNC, SIGNATURE,
         RuleId::GlobalFuncMadeProtectedOrInternal},
        {"a strict deprecation added", "public func T(): Unit {}",
         "@Deprecated[strict: true]\npublic func T(): Unit {}", FUNC, SIGNATURE, RuleId::GlobalFuncDeprecatedAdded},
        {"@Deprecated made strict", "@Deprecated\npublic func T(): Unit {}",
         "@Deprecated[strict: true]\npublic func T(): Unit {}", FUNC, SIGNATURE, RuleId::GlobalFuncDeprecatedChanged},
        {"@Frozen removed", "@Frozen\npublic func T(): Unit {}", "public func T(): Unit {}", FUNC, 0,
         RuleId::GlobalFuncFrozenDeleted},
        {"C added", "public func T(): Unit {}", "@C\npublic func T(): Unit {}", FUNC, SIGNATURE,
         RuleId::GlobalFuncCAttributeAdded},
        {"attribute 47 set", "@Attributes[21]\nfunc T(): Unit {}", "@Attributes[21, 47]\nfunc T(): Unit {}", FUNC,
         SIGNATURE, RuleId::GlobalFuncCallingConvChanged},
        // Called by a @Frozen function, an internal function is visible outside the module;
        // without the caller it is not (the caller's body change is reported too).
        {"visibility lost", "func T(): Int64 { 1 }\n@Frozen\npublic func g(): Int64 { T() }",
         "func T(): Int64 { 1 }\n@Frozen\npublic func g(): Int64 { 0 }", FUNC, SIGNATURE,
         RuleId::GlobalFuncMadeProtectedOrInternal},
        {"visibility gained", "func T(): Int64 { 1 }\n@Frozen\npublic func g(): Int64 { 0 }",
         "func T(): Int64 { 1 }\n@Frozen\npublic func g(): Int64 { T() }", FUNC, SIGNATURE,
         RuleId::ConstOrFrozenFuncBodyChanged},
    });
}

TEST(DiffViewsTest, UnchangedTopLevelVariables)
{
    constexpr ASTKind VAR = ASTKind::VAR_DECL;
    // The two modifier steps land on different bits: var made let clears SIGNATURE, while let made
    // const clears DECLARATION. A rule on these modifiers must not skip on the wrong one. A const
    // value belongs to SIGNATURE: going from 1 to 2 clears it, and keeping 1 leaves both bits set.
    // The Box variable loses SIGNATURE without a report, for the same reason as a Box parameter.
    ExpectTopLevelCases({
        {"nothing", "public var T: Int64 = 0", "public var T: Int64 = 0", VAR, BOTH, std::nullopt},
        {"a const value kept", "@Attributes[5]\npublic const T: Int64 = 1", "@Attributes[5]\npublic const T: Int64 = 1",
         VAR, BOTH, std::nullopt},
        {"a const value", "@Attributes[5]\npublic const T: Int64 = 1", "@Attributes[5]\npublic const T: Int64 = 2", VAR,
         HEAD, RuleId::GlobalVarConstValueChanged},
        {"a type", "public var T: Int64 = 1", "public var T: Bool = true", VAR, HEAD,
         RuleId::GlobalVarTypeChangedNotSubtype},
        {"a class type (two instances' objects)", "public var T: Box = Box()", "public var T: Box = Box()", VAR, HEAD,
         std::nullopt},
        {"var made let", "public var T: Int64 = 1", "public let T: Int64 = 1", VAR, HEAD,
         RuleId::GlobalVarNonAccessModifierChanged},
        {"let made const", "public let T: Int64 = 1", "public const T: Int64 = 1", VAR, SIGNATURE,
         RuleId::GlobalVarLetToConst},
        {"made internal", "public var T: Int64 = 1", "internal var T: Int64 = 1", VAR, SIGNATURE,
         RuleId::GlobalVarMadeProtectedOrInternal},
        {"a strict deprecation added", "public var T: Int64 = 1", "@Deprecated[strict: true]\npublic var T: Int64 = 1",
         VAR, SIGNATURE, RuleId::GlobalVarDeprecatedAdded},
    });
}

// A paired import gets an entry in the parallel list like other pairs, but with no bit set, so a
// rule that skips on these bits never passes over an import.
TEST(DiffViewsTest, ImportPairsCarryNoUnchangedBit)
{
    LoadedPair pair(IMPORTS);
    ASSERT_TRUE(pair.loaded);
    const auto unchanged = pair.diff->ModifiedPairsUnchanged(ASTKind::IMPORT_SPEC);
    // The single pair is the import A, which both sides contain. Its text is the same on both
    // sides, so the 0 below comes from its kind and not from a change.
    ASSERT_EQ(unchanged.size(), 1u);
    EXPECT_EQ(unchanged[0], 0u);
}

} // namespace
