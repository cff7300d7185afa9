// The generic rules: which old and new declarations the generic comparers see.
#include "tools/qvcompat/rules/generic_rules.h"

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/dsl/generic_compare.h"
#include "tools/qvcompat/rules/decl_pair.h"
#include "tools/qvcompat/rules/name_pairs.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Decl;

namespace {

using Comparer = void (Dsl::*)(Logger&, bool&, const DeclPair&) const;

// The top-level declarations of one kind.
struct DeclKind {
    ASTKind kind;
    Comparer compare;
    // Deleted and added ones pair by extended type instead of by name.
    bool byExtendedType = false;
};

bool Pairs(bool byExtendedType, Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    return byExtendedType ? Diff::IsSameExtendedType(oldDecl, newDecl) : IsSameIdentifier(oldDecl, newDecl);
}

bool RunDeclGenerics(const DeclKind& rule, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    bool result = true;
    auto compare = [&](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) {
        (dsl.*rule.compare)(logger, result, DeclPair{oldDecl, newDecl, &diff});
    };
    auto accept = [&](Ptr<Decl> decl) {
        return decl && decl->astKind == rule.kind && IsGlobalDecl(decl) && diff.IsVisibleOutsideModule(decl);
    };
    ForEachNamePair(
        diff.deletedDecls, diff.addedDecls, accept, rule.byExtendedType ? ExtendedTypePairingText : RawNamePairingText,
        [&rule](Ptr<Decl> oldDecl, Ptr<Decl> newDecl) { return Pairs(rule.byExtendedType, oldDecl, newDecl); },
        compare);
    // Pairs without generics are passed before anything else is read of them.
    for (const auto& [oldDecl, newDecl] : diff.ModifiedPairs(rule.kind)) {
        if (HasGenerics({oldDecl, newDecl}) && IsGlobalDecl(oldDecl) && diff.IsVisibleOutsideModule(oldDecl)) {
            compare(oldDecl, newDecl);
        }
    }
    return result;
}

// The member functions of the kept owners of one kind, compared by the function comparer.
bool RunMemberFuncGenerics(ASTKind ownerKind, const Dsl& dsl, const Diff& diff, Logger& logger)
{
    bool result = true;
    auto compare = [&](Ptr<Decl> oldMember, Ptr<Decl> newMember) {
        dsl.CompareFuncGenerics(logger, result, DeclPair{oldMember, newMember, &diff});
    };
    auto accept = [&diff](Ptr<Decl> member) { return IsFuncDecl(member) && diff.IsVisibleOutsideModule(member); };
    for (const auto& [owner, newOwner] : diff.ModifiedPairs(ownerKind)) {
        if (!IsGlobalDecl(owner) || !diff.IsVisibleOutsideModule(owner) || !IsGlobalDecl(newOwner) ||
            !diff.IsVisibleOutsideModule(newOwner)) {
            continue;
        }
        const MemberDiffView members = diff.Members(owner);
        ForEachNamePair(
            members.Deleted(), members.Added(), accept, RawNamePairingText,
            [](Ptr<Decl> oldMember, Ptr<Decl> newMember) { return IsSameIdentifier(oldMember, newMember); }, compare);
        for (const auto& [oldMember, newMember] : members.KeptPairs()) {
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
    return RunDeclGenerics({ASTKind::FUNC_DECL, &Dsl::CompareFuncGenerics}, dsl, diff, logger);
}

bool CheckStructGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::STRUCT_DECL, &Dsl::CompareStructGenerics}, dsl, diff, logger);
}

bool CheckEnumGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::ENUM_DECL, &Dsl::CompareEnumGenerics}, dsl, diff, logger);
}

bool CheckClassGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::CLASS_DECL, &Dsl::CompareClassGenerics}, dsl, diff, logger);
}

bool CheckInterfaceGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::INTERFACE_DECL, &Dsl::CompareInterfaceGenerics}, dsl, diff, logger);
}

bool CheckExtendGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunDeclGenerics({ASTKind::EXTEND_DECL, &Dsl::CompareExtendGenerics, true}, dsl, diff, logger);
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
    return RunMemberFuncGenerics(ASTKind::EXTEND_DECL, dsl, diff, logger);
}

bool CheckInterfaceMemberFuncGenerics(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    return RunMemberFuncGenerics(ASTKind::INTERFACE_DECL, dsl, diff, logger);
}
