// The member rules of extends: member functions of every extend pair (a kept extend and its
// counterpart, and each deleted extend with each added one of the same extended type), and member
// properties of kept extends. Several checks depend on whether the extended type is a class or a
// struct.
#include <algorithm>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/rules/added_index.h"
#include "tools/qvcompat/rules/member_changes.h"
#include "tools/qvcompat/rules/member_func_comparer.h"
#include "tools/qvcompat/rules/member_rules.h"
#include "tools/qvcompat/rules/pair_selection.h"
#include "tools/qvcompat/rules/param_comparers.h"
#include "tools/qvcompat/rules/rule_check.h"

using Quorvel::Ptr;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::Decl;
using Quorvel::AST::ExtendDecl;

namespace {

// The kind of the extended type: the semantic type of the old extend's extended-type node.
enum class Extended { CLASS, STRUCT, OTHER };

// Reads the kind from the semantic type rather than from the syntax. A node that is not an extend,
// an extend without an extended-type node and a type that was never set all end as OTHER, so
// callers need no null handling of their own.
Extended ExtendedKindOf(Ptr<Decl> extend)
{
    const auto* decl = Quorvel::AST::NodeAs<ExtendDecl>(extend.get());
    const Quorvel::AST::Ty* ty = decl != nullptr && decl->extendedType ? decl->extendedType->ty.get() : nullptr;
    if (ty != nullptr && ty->IsClass()) {
        return Extended::CLASS;
    }
    if (ty != nullptr && ty->IsStruct()) {
        return Extended::STRUCT;
    }
    return Extended::OTHER;
}

// Compares one deleted function with each added function of the same signature, then decides
// whether it counts as deleted at all. The loop has no early exit, so every match is checked. The
// caller passes only functions visible outside the module.
void CheckDeletedFunc(RuleChecks& checks, Dsl& dsl, Logger& logger, bool& result, const Diff& diff,
                      const MemberDiffView& members, Extended kind, Ptr<Decl> gone)
{
    bool found = false;
    for (const Ptr<Decl>& candidate : members.Added()) {
        if (!IsFuncDecl(candidate) || !dsl.IsSameSignature(gone, candidate)) {
            continue;
        }
        const MemberChange c{gone, candidate};
        // The last argument of Check is the condition that must hold, so tests for an unwanted
        // change are negated throughout.
        c.Check(checks, RuleId::ExtendMemberFuncConstDeleted, !c.ConstDeleted());
        if (kind == Extended::CLASS && c.NeitherStatic()) {
            c.Check(checks, RuleId::ExtendMemberFuncConstAdded, !c.ConstAdded());
        }
        if (AreBothConstOrFrozen(gone, candidate)) {
            c.Check(checks, RuleId::ConstOrFrozenFuncBodyChanged, c.SameBody());
        }
        // Losing frozen counts for a class extend when the function is public, protected or open,
        // but for a struct extend only when it is public. A protected function of a struct extend
        // is therefore not tested here, nor is any function when the kind is OTHER.
        if ((kind == Extended::CLASS && (IsPublicOrProtectedDecl(gone) || IsOpenDecl(gone))) ||
            (kind == Extended::STRUCT && IsPublicDecl(gone))) {
            c.Check(checks, RuleId::ExtendMemberFuncFrozenDeleted, !c.FrozenDeleted());
        }
        CheckReturnType(dsl, logger, result, {gone, candidate});
        found = true;
    }
    // Without a signature match, a visible added function of the same name is enough. If f is
    // deleted and another f with a different signature is added, the loop above matches nothing,
    // but found becomes true here and no deletion is reported.
    if (!found) {
        // Held in one local so that begin() and end() belong to the same range, whatever Added()
        // returns.
        const auto added = members.Added();
        found = std::any_of(added.begin(), added.end(), [&](const Ptr<Decl>& candidate) {
            return IsFuncDecl(candidate) && diff.IsVisibleOutsideModule(candidate) && IsSameIdentifier(candidate, gone);
        });
    }
    // Tested before the kind, so a private const function that vanished is reported under its own
    // rule and not also as an ordinary deletion. When a replacement was found, control falls to
    // the branches below, which then pass.
    if (IsConstDecl(gone) && HasAttribute(gone, Attribute::PRIVATE) && !found) {
        checks.Check(RuleId::ExtendPrivateMemberFuncChanged, {gone}, false);
    } else if (kind == Extended::CLASS) {
        checks.Check(RuleId::ExtendMemberFuncDeletedForClass, {gone}, found);
    } else if (kind == Extended::STRUCT || IsPublicDecl(gone)) {
        // An extend of a type that is neither a class nor a struct loses public functions as a
        // struct extend does.
        checks.Check(RuleId::ExtendMemberFuncDeletedForStruct, {gone}, found);
    }
}

// Compares the two sides of a kept function. Which qualifier and visibility rules apply depends on
// the extended kind; the static, unsafe, frozen and deprecation checks further down apply to every
// kind.
void CheckKeptFunc(RuleChecks& checks, Dsl& dsl, Logger& logger, bool& result, Extended kind, const MemberChange& c)
{
    // Once constness is known to differ, looking at one side gives the direction. A const function
    // that becomes plain fails the first check, because the new side is not const, and passes the
    // second, because the old side was.
    if (c.ConstChanged()) {
        c.Check(checks, RuleId::ExtendMemberFuncConstDeleted, IsConstDecl(c.after));
        if (kind == Extended::CLASS && c.NeitherStatic()) {
            c.Check(checks, RuleId::ExtendMemberFuncConstAdded, IsConstDecl(c.before));
        }
    }
    if (kind == Extended::STRUCT && c.NeitherStatic()) {
        c.Check(checks, RuleId::ExtendMemberFuncMutAdded, !c.Added(Attribute::MUT));
        c.Check(checks, RuleId::ExtendMemberFuncMutDeleted, !c.Deleted(Attribute::MUT));
    }
    if (kind == Extended::CLASS) {
        // A class extend may widen visibility but not narrow it. Public to protected leaves hidden
        // false and is caught by the second half of the condition; protected to private sets
        // hidden; protected to public passes.
        const bool hidden = IsPublicOrProtectedDecl(c.before) && !IsPublicOrProtectedDecl(c.after);
        c.Check(checks, RuleId::ExtendMemberFuncVisibilityChanged,
                !(hidden || (IsPublicDecl(c.before) && IsProtectedDecl(c.after))));
    } else if (IsStaticDecl(c.before)) {
        // For static functions outside class extends, going from public to protected still passes;
        // only dropping to neither fails. The instance functions in the next branch are held to
        // more, since any loss of public fails there.
        c.Check(checks, RuleId::ExtendMemberFuncVisibilityChanged,
                !(IsPublicDecl(c.before) && !IsPublicOrProtectedDecl(c.after)));
    } else {
        c.Check(checks, RuleId::ExtendMemberFuncPublicDeleted, !c.Deleted(Attribute::PUBLIC));
    }
    c.Check(checks, RuleId::ExtendMemberFuncStaticAdded, !c.Added(Attribute::STATIC));
    c.Check(checks, RuleId::ExtendMemberFuncStaticDeleted, !c.Deleted(Attribute::STATIC));
    c.Check(checks, RuleId::ExtendMemberFuncUnsafeAdded, !c.Added(Attribute::UNSAFE));
    c.Check(checks, RuleId::ExtendMemberFuncFrozenDeleted, !c.FrozenDeleted());
    c.Check(checks, RuleId::ExtendMemberFuncDeprecatedChanged, !c.StrictDeprecationAdded());
    // This helper is handed result itself instead of the RuleChecks object, which is why result
    // travels beside checks through these functions.
    CheckReturnType(dsl, logger, result, {c.before, c.after});
    if (AreBothConstOrFrozen(c.before, c.after)) {
        c.Check(checks, RuleId::ConstOrFrozenFuncBodyChanged, c.SameBody());
    }
}

// Compares a kept property with its counterpart. Both sides must be properties, which the caller
// tests first, since types and accessors are compared below.
void CheckKeptProp(RuleChecks& checks, Dsl& dsl, Logger& logger, bool& result, Extended kind, const MemberChange& c)
{
    // Static properties follow the same two rules for every extended kind. The old side is known
    // to be static here, so looking at the new side alone shows whether static was lost.
    if (IsStaticDecl(c.before)) {
        c.Check(checks, RuleId::ExtendMemberPropPublicDeleted, !c.Deleted(Attribute::PUBLIC));
        c.Check(checks, RuleId::ExtendMemberPropStaticDeleted, IsStaticDecl(c.after));
    } else if (kind == Extended::STRUCT) {
        c.Check(checks, RuleId::ExtendMemberPropPublicDeleted, !c.Deleted(Attribute::PUBLIC));
    } else {
        // Properties of class extends and of OTHER kinds share this test, whereas CheckKeptFunc
        // groups OTHER with structs. A change in the meaning of OTHER affects the two functions
        // differently.
        const bool hidden = IsPublicOrProtectedDecl(c.before) && !IsPublicOrProtectedDecl(c.after);
        c.Check(checks, RuleId::ExtendMemberPropVisibilityChanged,
                !(hidden || (IsPublicDecl(c.before) && IsProtectedDecl(c.after))));
    }
    c.Check(checks, RuleId::ExtendMemberPropStaticAdded, !(c.ConstAdded() || c.Added(Attribute::STATIC)));
    if (kind != Extended::CLASS && c.NeitherStatic()) {
        c.Check(checks, RuleId::ExtendMutPropAdded, !c.Added(Attribute::MUT));
    }
    c.Check(checks, RuleId::ExtendMutPropDeleted, !c.Deleted(Attribute::MUT));
    c.Check(checks, RuleId::ExtendMemberPropDeprecatedChanged, !c.StrictDeprecationAdded());
    c.Check(checks, RuleId::ExtendMemberPropFrozenDeleted, !c.FrozenDeleted());
    // Arguments are evaluated before Check is entered, so without this test the types would be
    // compared even when the rule is closed.
    if (checks.IsOpen(RuleId::ExtendMemberPropReturnTypeChanged)) {
        c.Check(checks, RuleId::ExtendMemberPropReturnTypeChanged,
                dsl.IsSameType(GetTy(c.before).get(), GetTy(c.after).get()));
    }
    CheckFrozenPropAccessors(dsl, logger, result, {c.before, c.after});
}

} // namespace

// Entry for callers that hold no member view: it fetches one by the old extend and forwards.
// pair.diff must not be null, as both overloads dereference it.
void CheckExtendFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair)
{
    CheckExtendFuncs(dsl, logger, checker, result, pair, pair.diff->Members(pair.oldDecl));
}

// Runs the general member function checks first, then the extend rules in three passes: deleted,
// added and kept functions. It only ever lowers result, so one variable can gather the outcome of
// many pairs.
void CheckExtendFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair,
                      const MemberDiffView& members)
{
    const Diff& diff = *pair.diff;
    const Ptr<Decl> extend = pair.oldDecl;
    const Extended kind = ExtendedKindOf(extend);
    CheckMemberFuncs(dsl, logger, checker, result, pair, members);
    RuleChecks checks(dsl, logger);
    const auto deleted = members.Deleted();
    for (const Ptr<Decl>& gone : deleted) {
        if (IsFuncDecl(gone) && diff.IsVisibleOutsideModule(gone)) {
            CheckDeletedFunc(checks, dsl, logger, result, diff, members, kind, gone);
        }
    }
    for (const Ptr<Decl>& member : members.Added()) {
        // An added function that shares its signature with a deleted one counts as a changed
        // function, not a new one, so the added rules pass over it.
        if (!IsFuncDecl(member) || std::any_of(deleted.begin(), deleted.end(), [&](const Ptr<Decl>& gone) {
                return IsFuncDecl(gone) && dsl.IsSameSignature(member, gone);
            })) {
            continue;
        }
        const RuleId rule = IsStaticDecl(member) ? RuleId::ExtendStaticMemberFuncAdded
                                                 : RuleId::ExtendInstanceMemberFuncAdded;
        // An added function fails only if it overrides a member, and the question is put with the
        // old extend. The gate comes first so that this lookup is skipped for a closed rule.
        if (checks.IsOpen(rule)) {
            checks.Check(rule, {member}, !dsl.IsOverridingMember(extend, member));
        }
    }
    for (const auto& [before, after] : members.KeptPairs()) {
        if (IsFuncDecl(before) && diff.IsVisibleOutsideModule(before)) {
            CheckKeptFunc(checks, dsl, logger, result, kind, MemberChange{before, after});
        }
    }
    // The RuleChecks object lives for one pair only, so its outcome has to be folded in before
    // returning. Keeping the old value in the expression preserves failures recorded earlier.
    result = result && checks.Result();
}

// Works in two passes over the same result: kept extends with the member view the selection
// supplies, then each visible deleted extend with the added extends of its extended type.
bool CheckExtendMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self)
{
    bool result = true;
    ForEachSelectedPair(diff, ASTKind::EXTEND_DECL, PairTest::VISIBLE, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl> extend, Ptr<Decl> counterpart, const MemberDiffView& members) {
                            CheckExtendFuncs(dsl, logger, self, result, {extend, counterpart, &diff}, members);
                        });
    // With no visible deleted extend the second pass has nothing to look up, so the index of added
    // extends is not built.
    const bool anyDeleted = std::any_of(diff.deletedDecls.begin(), diff.deletedDecls.end(), [&](const Ptr<Decl>& decl) {
        return IsExtendDecl(decl) && diff.IsVisibleOutsideModule(decl);
    });
    if (!anyDeleted) {
        return result;
    }
    const AddedIndex candidates = IndexVisibleAdded(diff, IsExtendDecl, ExtendedTypeKey, false);
    for (const Ptr<Decl>& gone : diff.deletedDecls) {
        if (!IsExtendDecl(gone) || !diff.IsVisibleOutsideModule(gone)) {
            continue;
        }
        // A missing bucket means no visible added extend has this extended type, and the deleted
        // extend is then passed over. With two added extends in the bucket, CheckExtendFuncs runs
        // twice for the same deleted extend.
        if (const auto* bucket = candidates.Find(ExtendedTypeKey(*gone)); bucket != nullptr) {
            for (const Ptr<Decl>& added : *bucket) {
                CheckExtendFuncs(dsl, logger, self, result, {gone, added, &diff});
            }
        }
    }
    return result;
}

bool CheckExtendMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker&)
{
    bool result = true;
    RuleChecks checks(dsl, logger);
    ForEachSelectedPair(diff, ASTKind::EXTEND_DECL, PairTest::GLOBAL_OLD_ONLY, UNCHANGED_MEMBER_SIGNATURES,
                        [&](Ptr<Decl> extend, Ptr<Decl>, const MemberDiffView& members) {
                            const Extended kind = ExtendedKindOf(extend);
                            // No replacement is looked for: a deleted visible property fails even
                            // if a property of the same name was added, unlike deleted functions.
                            for (const Ptr<Decl>& gone : members.Deleted()) {
                                if (IsPropDecl(gone) && diff.IsVisibleOutsideModule(gone)) {
                                    checks.Check(RuleId::ExtendMemberPropDeleted, {gone}, false);
                                }
                            }
                            for (const auto& [before, after] : members.KeptPairs()) {
                                // The new side is tested as well, so a member that stopped being a
                                // property never reaches CheckKeptProp.
                                if (IsPropDecl(before) && diff.IsVisibleOutsideModule(before) && IsPropDecl(after)) {
                                    CheckKeptProp(checks, dsl, logger, result, kind, MemberChange{before, after});
                                }
                            }
                            if (kind == Extended::CLASS) {
                                // Protected properties of a class extend once more, visible or not.
                                for (const auto& [before, after] : members.KeptPairs()) {
                                    if (IsPropDecl(before) && IsProtectedDecl(before) && IsPropDecl(after)) {
                                        const MemberChange c{before, after};
                                        c.Check(checks, RuleId::ExtendMemberPropFrozenDeleted, !c.FrozenDeleted());
                                    }
                                }
                            }
                            const auto deleted = members.Deleted();
                            for (const Ptr<Decl>& member : members.Added()) {
                                // Properties are matched with deleted ones by name alone, where
                                // functions need the same signature. A property deleted and added
                                // again under one name is reported once, by the deletion loop
                                // above, and not as an addition.
                                if (!IsPropDecl(member) ||
                                    std::any_of(deleted.begin(), deleted.end(), [&](const Ptr<Decl>& gone) {
                                        return IsPropDecl(gone) && IsSameIdentifier(gone, member);
                                    })) {
                                    continue;
                                }
                                const RuleId rule = IsStaticDecl(member) ? RuleId::ExtendStaticPropAdded
                                                                         : RuleId::ExtendInstancePropAdded;
                                if (checks.IsOpen(rule)) {
                                    checks.Check(rule, {member}, !dsl.IsOverridingMember(extend, member));
                                }
                            }
                        });
    // Both parts are needed: result carries what the accessor check wrote directly, and checks
    // carries the outcome of the rules run through it for all pairs.
    return result && checks.Result();
}
