// The generic rules: which old and new declarations the generic comparers see.
#include "tools/qvcompat/rules/generic_rules.h"

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/rules/added_index.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/dsl/generic_compare.h"
#include "tools/qvcompat/rules/decl_pair.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;

namespace {

using Comparer = void (Dsl::*)(Logger&, bool&, const DeclPair&) const;

// The top-level declarations of one kind.
struct DeclKind {
    // Selects the kept pairs, while isKind filters the deleted and added declarations. The two
    // must describe the same kind, or the two passes of RunDeclGenerics would look at different
    // declarations.
    ASTKind kind;
    // The kind test of that kind.
    bool (*isKind)(Ptr<const Quorvel::AST::Node>);
    // Returns nothing and reports failure through its bool reference, so the runner passes one
    // result to every call.
    Comparer compare;
    // Deleted and added ones pair by extended type instead of by name.
    bool byExtendedType = false;
};

// The deciding test for a deleted and an added declaration. The index key only narrows the
// candidates.
bool Pairs(bool byExtendedType, Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    return byExtendedType ? Diff::IsSameExtendedType(oldDecl, newDecl) : IsSameIdentifier(oldDecl, newDecl);
}

// Runs one comparer over two sets of pairs: deleted with added declarations, matched here, and
// kept ones, already paired by the diff.
bool RunDeclGenerics(const DeclKind& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    bool result = true;
    auto compare = [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
        (dsl.*rule.compare)(logger, result, DeclPair{oldDecl, newDecl, &diff});
    };
    // Each deleted declaration with every added one of its name (extended type): the candidates
    // through the index, the pairing test on each.
    const AddedIndex candidates = IndexVisibleAdded(
        diff, rule.isKind, rule.byExtendedType ? ExtendedTypeKey : RawNameKey, !rule.byExtendedType);
    for (const Ptr<Decl>& oldDecl : diff.deletedDecls) {
        // The old side must be global and visible. On the new side the index supplies only visible
        // declarations, and the global test is made on each candidate below.
        if (!rule.isKind(oldDecl) || !IsGlobalDecl(oldDecl) || !diff.IsVisibleOutsideModule(oldDecl)) {
            continue;
        }
        // The key function must be the one the index was built with; with a different one the
        // lookup would miss its candidates.
        const auto* bucket = candidates.Find(rule.byExtendedType ? ExtendedTypeKey(*oldDecl) : RawNameKey(*oldDecl));
        if (bucket == nullptr) {
            continue;
        }
        for (const Ptr<Decl>& newDecl : *bucket) {
            // No break follows a match, so overloads are all compared: one deleted function f and
            // two added functions f give two calls of the comparer.
            if (IsGlobalDecl(newDecl) && Pairs(rule.byExtendedType, oldDecl, newDecl)) {
                compare(oldDecl, newDecl);
            }
        }
    }
    // Pairs without generics pass every check: passed over unread.
    const auto pairs = diff.ModifiedPairs(rule.kind);
    // This array and the next run parallel to pairs: entry i of each describes pair i. All three
    // must be requested for the same kind.
    const auto kept = diff.ModifiedPairsUnchanged(rule.kind);
    const auto visibility = diff.ModifiedPairVisibility(rule.kind);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto& [oldDecl, newDecl] = pairs[i];
        // A set GENERICS bit means there is nothing to compare. The bit is tested first, so such a
        // pair is dropped before its declarations are touched. Only the old side has to be global
        // and visible; the new side is not asked.
        if ((kept[i] & PairUnchanged::GENERICS) == 0 && IsGlobalDecl(oldDecl) && visibility[i].oldVisible) {
            compare(oldDecl, newDecl);
        }
    }
    return result;
}

// The member functions of the kept owners of one kind, compared by the function comparer. The
// owners are tested only for a pair that has something to compare.
bool RunMemberFuncGenerics(ASTKind ownerKind, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    bool result = true;
    // Members of every owner kind go through the function comparer, so ownerKind decides only
    // which owners are walked.
    auto compare = [&](Ptr<Decl> oldMember, Ptr<Decl> newMember) {
        dsl.CompareFuncGenerics(logger, result, DeclPair{oldMember, newMember, &diff});
    };
    auto visibleFunc = [&diff](Ptr<Decl> member) { return IsFuncDecl(member) && diff.IsVisibleOutsideModule(member); };
    // Owners with the same members and no generic member function pass every check.
    constexpr std::uint8_t NOTHING_TO_COMPARE = PairUnchanged::MEMBERS | PairUnchanged::MEMBER_GENERICS;
    const auto pairs = diff.ModifiedPairs(ownerKind);
    const auto kept = diff.ModifiedPairsUnchanged(ownerKind);
    const auto visibility = diff.ModifiedPairVisibility(ownerKind);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Both bits must be set to skip, hence the comparison with the whole mask. An owner with
        // MEMBERS set but MEMBER_GENERICS clear kept its members yet still has generic functions
        // to compare, and a test for any bit would drop it.
        if ((kept[i] & NOTHING_TO_COMPARE) == NOTHING_TO_COMPARE) {
            continue;
        }
        const auto& [owner, newOwner] = pairs[i];
        const MemberDiffView members = diff.PairMembers(ownerKind, i);
        // A deleted member can only pair with an added one, so both lists must be non-empty. Three
        // deleted members and no added one leave this false.
        const bool renamed = !members.Deleted().empty() && !members.Added().empty();
        bool generic = false;
        for (const auto& [oldMember, newMember] : members.KeptPairs()) {
            // Once one generic function is found, the short circuit spares the remaining pairs the
            // HasGenerics call.
            generic = generic || (IsFuncDecl(oldMember) && HasGenerics({oldMember, newMember}));
        }
        // Here both owners must be global and visible, whereas RunDeclGenerics asks this of the
        // old declaration only.
        if ((!renamed && !generic) || !IsGlobalDecl(owner) || !visibility[i].oldVisible || !IsGlobalDecl(newOwner) ||
            !visibility[i].newVisible) {
            continue;
        }
        // Deleted and added member functions of one name (few per owner: a plain scan).
        for (const Ptr<Decl>& oldMember : members.Deleted()) {
            if (!visibleFunc(oldMember)) {
                continue;
            }
            for (const Ptr<Decl>& newMember : members.Added()) {
                // Every pair of equal names is compared: two deleted and two added overloads of f
                // give four comparisons.
                if (visibleFunc(newMember) && IsSameIdentifier(oldMember, newMember)) {
                    compare(oldMember, newMember);
                }
            }
        }
        for (const auto& [oldMember, newMember] : members.KeptPairs()) {
            // The test is repeated per pair, because the flag above only says that some kept
            // function is generic. Visibility is asked of the old member alone.
            if (IsFuncDecl(oldMember) && HasGenerics({oldMember, newMember}) &&
                diff.IsVisibleOutsideModule(oldMember)) {
                compare(oldMember, newMember);
            }
        }
    }
    return result;
}

} // namespace

bool CheckGlobalFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    // The last field is left out and keeps its default, so functions pair by name, as do the other
    // kinds except extends.
    return RunDeclGenerics({ASTKind::FUNC_DECL, IsFuncDecl, &Dsl::CompareFuncGenerics}, dsl, diff, logger);
}

bool CheckStructGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::STRUCT_DECL, IsStructDecl, &Dsl::CompareStructGenerics}, dsl, diff, logger);
}

bool CheckEnumGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::ENUM_DECL, IsEnumDecl, &Dsl::CompareEnumGenerics}, dsl, diff, logger);
}

bool CheckClassGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::CLASS_DECL, IsClassDecl, &Dsl::CompareClassGenerics}, dsl, diff, logger);
}

bool CheckInterfaceGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::INTERFACE_DECL, IsInterfaceDecl, &Dsl::CompareInterfaceGenerics}, dsl, diff,
                           logger);
}

bool CheckExtendGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    // The trailing true switches both the index key and the pairing test to the extended type.
    return RunDeclGenerics({ASTKind::EXTEND_DECL, IsExtendDecl, &Dsl::CompareExtendGenerics, true}, dsl, diff, logger);
}

bool CheckStructMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberFuncGenerics(ASTKind::STRUCT_DECL, dsl, diff, logger);
}

bool CheckEnumMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberFuncGenerics(ASTKind::ENUM_DECL, dsl, diff, logger);
}

bool CheckClassMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberFuncGenerics(ASTKind::CLASS_DECL, dsl, diff, logger);
}

bool CheckExtendMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    // Covers kept extends only, as the runner walks modified pairs; members of an extend that was
    // itself deleted are not compared here.
    return RunMemberFuncGenerics(ASTKind::EXTEND_DECL, dsl, diff, logger);
}

bool CheckInterfaceMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberFuncGenerics(ASTKind::INTERFACE_DECL, dsl, diff, logger);
}
