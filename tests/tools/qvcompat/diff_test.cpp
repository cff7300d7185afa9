// The declaration diff over loaded fixture pairs: pairing by key and kind, members, imports,
// extends, the constructor-parameter fix-up and the debug texts.
#include <gtest/gtest.h>

#include "quorvel/basic/null_pointer_exception.h"
#include "tests/support/stream_capture.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/consts/program_constants.h"
#include "tools/qvcompat/report/logger.h"

namespace {

using namespace QvCompatTest;
using namespace Quorvel::AST;

// The baseline case: with the same text on both sides, the deleted and added sets stay empty and
// each declaration lands in the modified set. Modified here means paired by key and kind, not that
// anything differs.
TEST(DiffTest, IdenticalPackagesPairEverything)
{
    LoadedPair pair(IDENTICAL);
    ASSERT_TRUE(pair.loaded);
    const Diff& diff = *pair.diff;
    EXPECT_TRUE(diff.GetDeletedDecls().empty());
    EXPECT_TRUE(diff.GetAddedDecls().empty());
    EXPECT_EQ(LoadedPair::Lines(diff.GetModifiedDecls()),
              "ClassDecl Shape\nEnumDecl Color\nFuncDecl area\nStructDecl Point\n");
    // The modified set and the modified map are read through separate accessors, so their
    // agreement is checked: a declaration in one but not the other would be seen by some callers
    // and missed by others.
    EXPECT_EQ(diff.GetModifiedDecls(), LoadedPair::Keys(diff.GetModifiedDeclMap()));
    for (const auto& [oldDecl, newDecl] : diff.GetModifiedDeclMap()) {
        SCOPED_TRACE(DescribeDecl(oldDecl));
        // The package tag tells the two trees apart. The map's key must carry the old tag and its
        // value another one, so a pair stored back to front fails here even though both texts are
        // equal.
        EXPECT_EQ(oldDecl->tag, diff.oldPackageTag);
        EXPECT_NE(newDecl->tag, diff.oldPackageTag);
        // A pair counts as member-compared even when it has no members to list, as with the
        // function area. False therefore means that no comparison took place, not that the
        // comparison found nothing.
        EXPECT_TRUE(diff.HasMemberDiff(oldDecl));
        EXPECT_TRUE(diff.GetAddedMembers(oldDecl).empty());
        EXPECT_TRUE(diff.GetDeletedMembers(oldDecl).empty());
        auto members = oldDecl->GetMemberDeclPtrs();
        auto map = diff.GetModifiedMemberMap(oldDecl);
        std::size_t expected = members.size();
        // Enum constructors sit in a list of their own that GetMemberDeclPtrs leaves out, yet the
        // diff pairs them as members. An enum's expected count is therefore the sum of both lists.
        if (oldDecl->astKind == ASTKind::ENUM_DECL) {
            expected += dynamic_cast<EnumDecl&>(*oldDecl).constructors.size();
        }
        EXPECT_EQ(map.size(), expected);
        EXPECT_EQ(diff.GetModifiedMembers(oldDecl), LoadedPair::Keys(map));
        for (const auto& [oldMember, newMember] : map) {
            EXPECT_TRUE(IsSameIdentifier(oldMember, newMember)) << DescribeDecl(oldMember);
        }
    }
}

// The class A of the old side and the struct A of the new side share one key, so the key alone
// would pair them. The kind must agree too, which leaves one deleted and one added declaration.
TEST(DiffTest, KindChangeIsDeletedPlusAdded)
{
    LoadedPair pair(KIND_CHANGE);
    ASSERT_TRUE(pair.loaded);
    auto oldA = pair.Find(true, "A");
    // Equal keys are the precondition of this case: were they different, the two declarations
    // would stay apart for that reason and the kind check would go untested.
    EXPECT_EQ(oldA->mangledName, pair.Find(false, "A")->mangledName);
    EXPECT_EQ(pair.diff->ToString(),
              "Diff report:\nPotentially Modified decls: \nAdded decls: \n - StructDecl A\nDeleted decls: \n - "
              "ClassDecl A\n");
    // A deleted class that found no partner has no member diff, and the member queries answer
    // false or empty for it instead of throwing.
    EXPECT_FALSE(pair.diff->HasMemberDiff(oldA));
    EXPECT_TRUE(pair.diff->GetModifiedMemberMap(oldA).empty());
    EXPECT_TRUE(pair.diff->GetDeletedMembers(oldA).empty());
}

// When two declarations of one side have the same key, the earlier one is paired and the later one
// is left out of the deleted set as well as the modified map, so it leaves no trace in the result.
TEST(DiffTest, SecondDeclarationOfAKeyTakesNoPart)
{
    LoadedPair pair(SECOND_OF_A_KEY);
    ASSERT_TRUE(pair.loaded);
    const auto& decls = pair.oldLoader.GetPackage()->files[0]->decls;
    Quorvel::Ptr<Decl> first = decls[0].get();
    Quorvel::Ptr<Decl> second = decls[1].get();
    EXPECT_EQ(pair.diff->GetModifiedDeclMap().count(first), 1u);
    EXPECT_EQ(pair.diff->GetDeletedDecls().count(second), 0u);
    EXPECT_EQ(pair.diff->GetModifiedDeclMap().count(second), 0u);
    EXPECT_NE(first->hash, 0u);
    // Zero is the value of a hash that was not computed. The paired declaration has a nonzero one,
    // so the contrast shows that the later declaration was passed over before hashing.
    EXPECT_EQ(second->hash, 0u) << "not hashed";
}

// Two extends with one key act as a single declaration: the members of the later one move to the
// earlier one, on both sides. This changes the trees themselves, so code that walks them
// afterwards finds the later extend empty.
TEST(DiffTest, ExtendsOfOneKeyAreMerged)
{
    LoadedPair pair(MERGED_EXTENDS);
    ASSERT_TRUE(pair.loaded);
    for (bool oldSide : {true, false}) {
        const auto& decls = (oldSide ? pair.oldLoader : pair.newLoader).GetPackage()->files[0]->decls;
        EXPECT_EQ(decls[0]->GetMemberDeclPtrs().size(), 2u);
        EXPECT_EQ(decls[1]->GetMemberDeclPtrs().size(), 0u);
    }
    auto first = Quorvel::Ptr<Decl>(pair.oldLoader.GetPackage()->files[0]->decls[0].get());
    // Both members are paired under the first extend: one from its own body and one moved in from
    // the second, 1 + 1 = 2.
    EXPECT_EQ(pair.diff->GetModifiedMemberMap(first).size(), 2u);
    EXPECT_EQ(LoadedPair::Lines(pair.diff->GetModifiedDecls()), "ExtendDecl Int64\n");
}

// Extends left over after pairing by key get a second chance: a deleted one is compared with an
// added one that extends the same type, and the result is kept as a member diff of the deleted
// extend.
TEST(DiffTest, DeletedExtendsMatchAddedOnesByExtendedType)
{
    LoadedPair pair(EXTENDS_BY_TYPE);
    ASSERT_TRUE(pair.loaded);
    const Diff& diff = *pair.diff;
    // The match by type records member diffs only. The extends themselves stay in the deleted and
    // added sets, and none moves to the modified set.
    EXPECT_EQ(LoadedPair::Lines(diff.GetDeletedDecls()), "ExtendDecl Bool\nExtendDecl Int64\nExtendDecl Int64\n");
    EXPECT_EQ(LoadedPair::Lines(diff.GetAddedDecls()), "ExtendDecl Float64\nExtendDecl Int64\n");
    EXPECT_TRUE(diff.GetModifiedDecls().empty());
    auto extendA = pair.Find(true, "Int64");
    // Both deleted Int64 extends are described by the same text, so the second is taken by its
    // file position instead of by name.
    Quorvel::Ptr<Decl> extendB = pair.oldLoader.GetPackage()->files[1]->decls[0].get();
    Quorvel::Ptr<Decl> added = pair.Find(false, "Int64");
    EXPECT_TRUE(Diff::IsSameExtendedType(extendA, added));
    EXPECT_FALSE(Diff::IsSameExtendedType(extendA, pair.Find(false, "Float64")));
    EXPECT_FALSE(Diff::IsSameExtendedType(extendA, nullptr));
    // The one added Int64 extend serves both deleted ones. Against the first its member a is kept;
    // against the second, which holds b, the same a counts as added and b as deleted.
    EXPECT_EQ(diff.GetModifiedMemberMap(extendA).size(), 1u);
    EXPECT_TRUE(diff.GetAddedMembers(extendA).empty());
    EXPECT_EQ(LoadedPair::Lines(diff.GetDeletedMembers(extendB)), "FuncDecl b\n");
    EXPECT_EQ(LoadedPair::Lines(diff.GetAddedMembers(extendB)), "FuncDecl a\n");
    // No added extend has the type Bool, so this deleted extend was compared with nothing.
    EXPECT_FALSE(diff.HasMemberDiff(pair.Find(true, "Bool")));
}

// One deleted extend meets two added extends of the same type. Deleted and added members are
// united over both comparisons, while a kept member can have just one partner, so the later
// comparison overwrites the earlier.
TEST(DiffTest, ADeletedExtendComparedTwiceUnitesItsMemberDiffs)
{
    LoadedPair pair(EXTEND_COMPARED_TWICE);
    ASSERT_TRUE(pair.loaded);
    const Diff& diff = *pair.diff;
    auto oldExtend = pair.Find(true, "Int64");
    const auto& newFiles = pair.newLoader.GetPackage()->files;
    Quorvel::Ptr<Decl> first = newFiles[0]->decls[0].get();
    Quorvel::Ptr<Decl> second = newFiles[1]->decls[0].get();
    // The added set is ordered by address, so which extend is compared last depends on where the
    // nodes were allocated. The partner expected below holds only for this order, hence the
    // assertion. std::less is used because plain < on unrelated pointers has no specified result.
    ASSERT_TRUE(std::less<Decl*>{}(first, second)) << "the added set visits c.qv first";
    EXPECT_EQ(LoadedPair::Lines(diff.GetAddedDecls()), "ExtendDecl Int64\nExtendDecl Int64\n");
    EXPECT_TRUE(diff.HasMemberDiff(oldExtend));
    // b is missing from both, c is new in the second; a pairs with the a of the last comparison.
    EXPECT_EQ(LoadedPair::Lines(diff.GetDeletedMembers(oldExtend)), "FuncDecl b\n");
    EXPECT_EQ(LoadedPair::Lines(diff.GetAddedMembers(oldExtend)), "FuncDecl c\n");
    DeclMap modified = diff.GetModifiedMemberMap(oldExtend);
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_EQ(modified.begin()->second, second->GetMemberDeclPtrs()[0]);
    EXPECT_EQ(diff.GetModifiedMembers(oldExtend), LoadedPair::Keys(modified));
}

// A const member body that names an enum constructor empties that constructor's identification
// text when it is hashed; the constructor keeps its key whether its enum is compared before or after.
TEST(DiffTest, MemberKeysDoNotDependOnWhichPairIsComparedFirst)
{
    for (bool enumFirst : {true, false}) {
        SCOPED_TRACE(enumFirst ? "enum first" : "class first");
        // The flag places the enum before or after the class in the text, which changes the order
        // in which their pairs are compared. The expectations below are the same for both orders.
        LoadedPair pair(EnumNamedByAConstBody(enumFirst));
        ASSERT_TRUE(pair.loaded);
        const Diff& diff = *pair.diff;
        auto oldEnum = pair.Find(true, "Color");
        DeclMap ctors = diff.GetModifiedMemberMap(oldEnum);
        ASSERT_EQ(ctors.size(), 2u);
        EXPECT_TRUE(diff.GetAddedMembers(oldEnum).empty());
        EXPECT_TRUE(diff.GetDeletedMembers(oldEnum).empty());
        for (const auto& [oldCtor, newCtor] : ctors) {
            EXPECT_EQ(oldCtor->identifier.Val(), newCtor->identifier.Val());
            EXPECT_EQ(oldCtor->mangledName, newCtor->mangledName);
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means that the key begins with the prefix.
            EXPECT_EQ(oldCtor->mangledName.rfind(Quorvel::MANGLE_DOLLAR_PREFIX, 0), 0u) << oldCtor->mangledName;
        }
        auto pick = pair.Find(true, "User")->GetMemberDeclPtrs()[0];
        // Two members that were never hashed would both hold 0 and pass the equality check below,
        // so a nonzero hash has to be shown first.
        EXPECT_NE(pick->hash, 0u);
        EXPECT_EQ(pick->hash, pair.Find(false, "User")->GetMemberDeclPtrs()[0]->hash);
    }
}

// Small member tables are searched linearly, larger ones through an index: the same pairing.
TEST(DiffTest, MembersPairByKeyAtEverySize)
{
    for (int count : MEMBER_TABLE_SIZES) {
        SCOPED_TRACE(count);
        LoadedPair pair(MembersOfSize(count));
        ASSERT_TRUE(pair.loaded);
        auto oldClass = pair.Find(true, "C");
        // The new version drops f0 and adds one function at the end. With a count of 4, f0 is
        // deleted, f4 is added and the three functions between them pair, which is the count - 1
        // asserted below.
        EXPECT_EQ(LoadedPair::Lines(pair.diff->GetDeletedMembers(oldClass)), "FuncDecl f0\n");
        EXPECT_EQ(LoadedPair::Lines(pair.diff->GetAddedMembers(oldClass)), "FuncDecl f" + std::to_string(count) + "\n");
        DeclMap modified = pair.diff->GetModifiedMemberMap(oldClass);
        ASSERT_EQ(modified.size(), static_cast<std::size_t>(count - 1));
        auto oldMembers = oldClass->GetMemberDeclPtrs();
        for (const auto& [oldMember, newMember] : modified) {
            EXPECT_EQ(oldMember->identifier.Val(), newMember->identifier.Val());
            // The last old member repeats the key of f1. It is absent from the deleted list above
            // too, so a repeated member key is passed over just like a repeated top-level key.
            EXPECT_NE(oldMember, oldMembers.back()) << "the first f1 pairs, not the second";
        }
    }
}

// Imports go through the same deleted, added and modified sets as declarations, so code that walks
// those sets must expect import nodes among them.
TEST(DiffTest, ImportsArePairedByTheirText)
{
    LoadedPair pair(IMPORTS);
    ASSERT_TRUE(pair.loaded);
    const Diff& diff = *pair.diff;
    ASSERT_EQ(diff.GetModifiedDeclMap().size(), 1u);
    const auto& [oldImport, newImport] = *diff.GetModifiedDeclMap().begin();
    EXPECT_TRUE(IsImportSpec(oldImport));
    EXPECT_EQ(oldImport->identifier.Val(), "A");
    EXPECT_EQ(newImport->identifier.Val(), "A");
    EXPECT_EQ(diff.GetModifiedDecls().count(oldImport), 1u);
    // An import pair has no member diff, in contrast to the pair of a function, for which this
    // query gives true.
    EXPECT_FALSE(diff.HasMemberDiff(oldImport));
    ASSERT_EQ(diff.GetDeletedDecls().size(), 1u);
    EXPECT_EQ((*diff.GetDeletedDecls().begin())->identifier.Val(), "B");
    ASSERT_EQ(diff.GetAddedDecls().size(), 1u);
    EXPECT_EQ((*diff.GetAddedDecls().begin())->identifier.Val(), "C");
}

TEST(DiffTest, PrivateMemberVariablesMakeTheirConstructorParametersPrivate)
{
    LoadedPair pair(PRIVATE_PARAMS);
    ASSERT_TRUE(pair.loaded);
    for (bool oldSide : {true, false}) {
        Quorvel::Ptr<FuncDecl> init;
        for (const auto& member : pair.Find(oldSide, "C")->GetMemberDeclPtrs()) {
            // The attribute alone does not settle the node's type, so the kind is checked as well
            // before the cast to FuncDecl. If several members matched, the last one would be used.
            if (member->TestAttr(Attribute::CONSTRUCTOR) && member->astKind == ASTKind::FUNC_DECL) {
                init = dynamic_cast<FuncDecl*>(member.get());
            }
        }
        ASSERT_TRUE(init);
        const auto& params = init->funcBody->paramLists[0]->params;
        ASSERT_EQ(params.size(), 2u);
        // The parameter's own attribute is read, so the privacy has been written into the tree.
        // The second parameter shows that the mark is set per parameter and not on the whole list.
        EXPECT_TRUE(params[0]->TestAttr(Attribute::PRIVATE));
        EXPECT_FALSE(params[1]->TestAttr(Attribute::PRIVATE));
    }
}

// Two texts of one diff are pinned here. ToString lists the modified declarations first and gives
// kinds; Dump lists them last and prints both sides of a pair with their types. An escaped name
// keeps its backticks in both.
TEST(DiffTest, ToStringAndDescribeDecl)
{
    LoadedPair pair(DEBUG_TEXTS);
    ASSERT_TRUE(pair.loaded);
    EXPECT_EQ(pair.diff->ToString(),
              "Diff report:\nPotentially Modified decls: \n - FuncDecl kept\nAdded decls: \n"
              " - VarDecl `type`\nDeleted decls: \n - FuncDecl gone\n");
    EXPECT_EQ(QvTest::CaptureOutput([&] { pair.diff->Dump(); }).out,
              "\nDeleted decls: \n  gone\n\nAdded decls: \n  `type`\n\nPotentially Modified decls: \n"
              "  kept() -> Unit - kept() -> Unit\n\n");

    // These nodes have no name, so their description is the kind word followed by the separating
    // space.
    FuncParamList list;
    FuncBody body;
    EXPECT_EQ(DescribeDecl(&list), "FuncParamList ");
    EXPECT_EQ(DescribeDecl(&body), "FuncBody ");
    EXPECT_THROW(DescribeDecl(nullptr), Quorvel::NullPointerException);
    RefExpr other;
    // A node kind that DescribeDecl does not handle yields an empty text and a message on the
    // output, while null throws. The inner expectation still counts as it runs inside the capture.
    EXPECT_NE(QvTest::CaptureOutput([&] { EXPECT_EQ(DescribeDecl(&other), ""); }).out, "");
}

// A copied Diff owns its sets, so clearing one leaves the original alone. The package is shared,
// not cloned, so both copies depend on the same loaded trees.
TEST(DiffTest, CopiesAreIndependentValues)
{
    LoadedPair pair(ONE_DELETED);
    ASSERT_TRUE(pair.loaded);
    Diff copy = *pair.diff;
    copy.deletedDecls.clear();
    EXPECT_EQ(pair.diff->GetDeletedDecls().size(), 1u);
    EXPECT_EQ(copy.oldPackage, pair.diff->oldPackage);
}

} // namespace

namespace {

// The report over two loaded sides: tags pick the side, each side's source table its paths.
TEST(DiffReportTest, LoadedSidesPrintBeforeAndAfter)
{
    LoadedPair pair(TWO_SIDES_REPORTED);
    ASSERT_TRUE(pair.loaded);
    Logger logger(true, true);
    // Two nodes under one rule give two lines, and the tag of each node selects BEFORE or AFTER.
    // The rule reported second has the smaller number yet is printed second, so the output is not
    // sorted by number.
    logger.Report(9, {pair.Find(true, "Shape"), pair.Find(false, "Shape")}, false);
    logger.Report(2, {pair.Find(true, "gone")}, false);
    const std::string printed = QvTest::CaptureOutput([&] { logger.Print(pair.oldLoader, pair.newLoader); }).out;
    // Shape is expected under the path of its package file, but gone under src/more.qv: the path
    // comes from the source table of the node's side, not from the file that was loaded.
    std::string oldPath = (pair.dir.path / "old.qvo").string();
    std::string newPath = (pair.dir.path / "new.qvo").string();
    EXPECT_EQ(printed,
              "Incompatible!\n\n"
              "[API/ABI] Class declaration visible outside the module deleted or made private.\n"
              "  class_decl Shape: [BEFORE] " +
                  oldPath +
                  ":3:1-3:22\n"
                  "  class_decl Shape: [AFTER] " +
                  newPath +
                  ":2:1-2:22\n"
                  "[API/ABI] Function declaration visible outside the module deleted or made private.\n"
                  "  func_decl gone: [BEFORE] src/more.qv:1:1-1:28\n");
}

} // namespace
