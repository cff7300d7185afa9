// Which declarations of each side code outside the module can see or depend on.
#include <algorithm>
#include <vector>

#include "quorvel/sema/walker.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/body_hash.h"
#include "tools/qvcompat/diff/diff_side.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// Applied to the access level of a declaration's package; HandleDeclVisibility starts no marking
// from a package with any other level.
bool AdmitsVisibility(AccessLevel level)
{
    return level == AccessLevel::PUBLIC || level == AccessLevel::PROTECTED;
}

// Entries whose semantic type is null or not an interface are passed over, so an extend that
// inherits nothing yields true. A single private interface is enough for false.
bool HasNoPrivateInterface(const InheritableDecl& decl)
{
    for (const auto& type : decl.inheritedTypes) {
        Ptr<Ty> ty = type->ty;
        if (!ty || !ty->IsInterface()) {
            continue;
        }
        const Decl* interface = Ty::GetDeclOfTy<Decl>(ty.get());
        if (interface != nullptr && interface->TestAttr(Attribute::PRIVATE)) {
            return false;
        }
    }
    return true;
}

// The extended type decides. A public target makes the extend visible at once, whatever interfaces
// it adds. A non-public target counts only when it is declared in another package than the extend,
// and then no inherited interface may be private.
bool IsVisibleExtend(const Decl& decl)
{
    if (decl.astKind != ASTKind::EXTEND_DECL) {
        return false;
    }
    const auto& extend = dynamic_cast<const ExtendDecl&>(decl);
    const Type& extended = *extend.extendedType;
    Ptr<Node> target = extended.GetTarget();
    if (target) {
        if (target->TestAttr(Attribute::PUBLIC)) {
            return true;
        }
        const auto* targetDecl = dynamic_cast<const Decl*>(target.get());
        if (targetDecl == nullptr || !targetDecl->curFile || !decl.curFile) {
            return false;
        }
        if (targetDecl->curFile->curPackage == decl.curFile->curPackage) {
            return false;
        }
        return HasNoPrivateInterface(extend);
    }
    // Reached only when the type has no target node. An extend of a primitive type that inherits
    // nothing passes, one that adds a private interface does not.
    if (extended.ty && extended.ty->IsPrimitive()) {
        return HasNoPrivateInterface(extend);
    }
    return false;
}

} // namespace

// Marking is transitive: super types and members are marked from here and can lead back to the
// same declaration. The insertion has to come before those calls, and a repeat has to return
// early, or a cycle would recurse without end, as when a member's initializer constructs its own
// non-public class.
void DiffSide::MarkVisible(Ptr<Decl> decl)
{
    // The old side sorts by the tag a node has when marked (stamping comes after); the new side
    // keeps one set and the tags it met, sorted by the matching once the old tag is known.
    bool inserted;
    if (oldSide) {
        inserted = (decl->tag == oldPackageTag ? visible : otherVisible).insert(decl);
    } else {
        inserted = visible.insert(decl);
        if (inserted && std::find(visibleTags.begin(), visibleTags.end(), decl->tag) == visibleTags.end()) {
            visibleTags.push_back(decl->tag);
        }
    }
    if (!inserted) {
        return;
    }
    MarkSuperTypesVisible(*decl);
    MarkMembersVisible(*decl);
}

void DiffSide::HandleDeclVisibility(Decl& decl)
{
    // Stops the declaration only as a starting point: MarkVisible does not test the package, so a
    // reference from elsewhere can still mark it. A declaration without a file or package passes.
    if (decl.curFile && decl.curFile->curPackage && !AdmitsVisibility(decl.curFile->curPackage->accessible)) {
        return;
    }
    // MarkVisible goes on to super types and members but does not walk the declaration's own body
    // or initializer, so what a const or frozen global refers to is collected here.
    if (decl.TestAttr(Attribute::GLOBAL) && decl.TestAttr(Attribute::PUBLIC) && IsConstOrFrozen(decl)) {
        if (decl.astKind == ASTKind::VAR_DECL) {
            HandleVarDeclVisibility(decl);
        } else if (decl.astKind == ASTKind::FUNC_DECL) {
            CheckConstOrFrozenFuncNode(decl);
        }
    }
    if (decl.TestAttr(Attribute::PUBLIC) || IsVisibleExtend(decl)) {
        MarkVisible(&decl);
    }
}

// A super type is marked whatever its own access. MarkVisible then comes back here for it, so with
// C inheriting B and B inheriting A, marking C marks all three.
void DiffSide::MarkSuperTypesVisible(Decl& decl)
{
    if (decl.astKind != ASTKind::CLASS_DECL && decl.astKind != ASTKind::INTERFACE_DECL) {
        return;
    }
    // Marking reads other declarations only: the list stays as it is.
    for (const auto& type : static_cast<const InheritableDecl&>(decl).inheritedTypes) {
        Ptr<Ty> ty = type->ty;
        Decl* super = ty && (ty->IsClass() || ty->IsInterface()) ? Ty::GetDeclOfTy<Decl>(ty.get()) : nullptr;
        if (super != nullptr) {
            MarkVisible(super);
        }
    }
}

namespace {

// A protected function or property of a class, or of an extend of a class.
bool IsVisibleProtectedMember(const Decl& member)
{
    // A protected member variable does not qualify; it needs PUBLIC to be marked as a member.
    if (member.astKind != ASTKind::FUNC_DECL && member.astKind != ASTKind::PROP_DECL) {
        return false;
    }
    if (!member.TestAttr(Attribute::PROTECTED) || !member.outerDecl) {
        return false;
    }
    const Decl& outer = *member.outerDecl;
    if (outer.astKind == ASTKind::CLASS_DECL) {
        return true;
    }
    if (outer.astKind == ASTKind::EXTEND_DECL) {
        const auto& extend = dynamic_cast<const ExtendDecl&>(outer);
        return extend.extendedType->GetTarget()->astKind == ASTKind::CLASS_DECL;
    }
    return false;
}

} // namespace

void DiffSide::MarkMembersVisible(Decl& decl)
{
    for (const auto& memberPtr : MemberDecls(decl)) {
        Decl& member = *memberPtr;
        if (member.TestAttr(Attribute::PUBLIC) || IsVisibleProtectedMember(member)) {
            MarkVisible(&member);
            CheckConstOrFrozenFuncNode(member);
        }
        // Independent of the access test above: a private variable without initializer whose type
        // is a struct S still marks S, though the variable itself is not marked here.
        if (member.astKind == ASTKind::VAR_DECL) {
            HandleVarDeclVisibility(member);
        }
    }
}

// Children are walked even below a handled call, so in f(g(x)) both calls are handled.
void DiffSide::WalkReferences(Ptr<const Node> root)
{
    WalkerT<const Node>(root, [this](Ptr<const Node> node) {
        const Node& n = *node;
        if (n.astKind == ASTKind::CALL_EXPR) {
            HandleCallExpr(n);
        } else if (n.astKind == ASTKind::REF_EXPR) {
            HandleRefExpr(n);
        }
        return VisitAction::WALK_CHILDREN;
    }).Walk();
}

void DiffSide::CheckConstOrFrozenFuncNode(Decl& decl)
{
    if (!IsConstOrFrozen(decl)) {
        return;
    }
    if (decl.astKind == ASTKind::FUNC_DECL) {
        WalkReferences(dynamic_cast<const FuncDecl&>(decl).funcBody.get());
    } else if (decl.astKind == ASTKind::PROP_DECL) {
        const auto& prop = dynamic_cast<const PropDecl&>(decl);
        for (const auto& getter : prop.getters) {
            WalkReferences(getter.get());
        }
        for (const auto& setter : prop.setters) {
            WalkReferences(setter.get());
        }
    }
}

// The type counts only when there is no initializer, and only an enum or struct is marked. With an
// initializer, the type is marked only if something the initializer refers to leads to it.
void DiffSide::HandleVarDeclVisibility(const Decl& decl)
{
    const auto* var = dynamic_cast<const VarDecl*>(&decl);
    if (var == nullptr) {
        return;
    }
    if (var->initializer) {
        WalkReferences(var->initializer.get());
        return;
    }
    if (var->ty) {
        Decl* typeDecl = Ty::GetDeclOfTy<Decl>(var->ty.get());
        if (typeDecl != nullptr &&
            (typeDecl->astKind == ASTKind::ENUM_DECL || typeDecl->astKind == ASTKind::STRUCT_DECL)) {
            MarkVisible(typeDecl);
        }
    }
}

void DiffSide::HandleRefExpr(const Node& ref)
{
    auto* target = dynamic_cast<Decl*>(ref.GetTarget().get());
    if (target == nullptr) {
        return;
    }
    // A public target is not marked directly. If it belongs to a non-public global declaration,
    // that one is marked, and MarkMembersVisible then takes in its public members.
    if (target->TestAttr(Attribute::PUBLIC)) {
        Ptr<Decl> outer = target->outerDecl;
        if (outer && outer->TestAttr(Attribute::GLOBAL) && !outer->TestAttr(Attribute::PUBLIC)) {
            MarkVisible(outer);
        }
        return;
    }
    MarkVisible(target);
}

void DiffSide::HandleCallExpr(const Node& call)
{
    const auto& callExpr = dynamic_cast<const CallExpr&>(call);
    auto* target = dynamic_cast<Decl*>(callExpr.baseFunc->GetTarget().get());
    if (target == nullptr) {
        return;
    }
    // The constructed type is marked before the constructor's own access is looked at: a public
    // constructor of a non-public S marks S and stops below, a private one marks S and then
    // itself.
    if (target->TestAttr(Attribute::CONSTRUCTOR) && target->outerDecl &&
        !target->outerDecl->TestAttr(Attribute::PUBLIC)) {
        MarkVisible(target->outerDecl);
    }
    if (target->TestAttr(Attribute::PUBLIC)) {
        return;
    }
    // A function with an ownerFunc is represented by that owner, which is marked in its place.
    if (target->astKind == ASTKind::FUNC_DECL) {
        const auto* func = dynamic_cast<const FuncDecl*>(target);
        if (func != nullptr && func->ownerFunc) {
            MarkVisible(func->ownerFunc);
            return;
        }
    }
    MarkVisible(target);
}
