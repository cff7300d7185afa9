// Type comparison across the two compiler instances and the inherited-member walks.
#include "tools/qvcompat/dsl/dsl.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "quorvel/ast/ast.h"
#include "quorvel/mangle/base_mangler.h"
#include "quorvel/sema/type_manager.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/consts/program_constants.h"

using namespace Quorvel;
using namespace Quorvel::AST;

namespace {

// Inheritance graphs deeper than this are taken as cyclic: the walk answers "nothing found" there
// instead of recursing without end.
constexpr int MAX_DEPTH = 256;

// Compared with the text of Ty::ToString in IsWalkedSuperType, which keeps the member walks out of
// the root class.
const std::string ROOT_CLASS_TEXT = "Class-Object";

// Looks for the markers anywhere in the text, so an alias or a generic parameter nested in a type
// argument counts too. A text without them is used as it stands.
bool NeedsCanonicalForm(const std::string& text)
{
    return text.find("TypeAlias-") != std::string::npos || text.find("Generics-") != std::string::npos;
}

// The alias declarations on the current path of a type-text walk. Meeting one again means the
// aliases stand for themselves: the walk then stops with the text as written. A valid chain never
// repeats a declaration, however long it is.
class AliasPath {
public:
    // Returns false, and leaves the path unchanged, when the alias is already on it.
    bool Enter(const Decl* alias)
    {
        // Short paths are scanned. With 16 aliases on the path, the next Enter copies them into
        // the set, and the set then answers until LeaveTo has emptied it; while it is in use it
        // holds the same aliases as the path.
        if (seen.empty() && path.size() < LINEAR_LIMIT) {
            if (std::find(path.begin(), path.end(), alias) != path.end()) {
                return false;
            }
        } else {
            if (seen.empty()) {
                seen.insert(path.begin(), path.end());
            }
            if (!seen.insert(alias).second) {
                return false;
            }
        }
        path.push_back(alias);
        return true;
    }
    std::size_t Size() const { return path.size(); }
    // Leaves every alias entered since the path had `size` entries.
    void LeaveTo(std::size_t size)
    {
        while (path.size() > size) {
            // Keeps the set in step with the path; an alias left in it would be taken for a
            // repetition when a sibling type uses it.
            if (!seen.empty()) {
                seen.erase(path.back());
            }
            path.pop_back();
        }
    }

private:
    static constexpr std::size_t LINEAR_LIMIT = 16;
    std::vector<const Decl*> path;
    std::unordered_set<const Decl*> seen;
};

// Declared ahead because FuncTypeString and TypeStringAt call each other for nested function
// types.
std::string TypeStringAt(TypeManager* manager, Ty* ty, const std::vector<Ty*>& typeArgs, AliasPath& aliases);

// Rebuilds the text from its parts so that each parameter and the return type gets its own
// canonical form: parameters A and B with return type C give "(A, B) -> C", wrapped as "CFunc<(A,
// B) -> C>" for a C function.
std::string FuncTypeString(TypeManager* manager, FuncTy& func, const std::vector<Ty*>& typeArgs, AliasPath& aliases)
{
    std::string text = "(";
    for (std::size_t i = 0; i < func.paramTys.size(); ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += TypeStringAt(manager, func.paramTys[i], typeArgs, aliases);
    }
    text += ") -> " + TypeStringAt(manager, func.retTy, typeArgs, aliases);
    return func.IsCFunc() ? "CFunc<" + text + ">" : text;
}

// The declaration of an alias type whose aliased semantic type is there; null otherwise.
TypeAliasDecl* AliasDeclWithTarget(Ty& alias)
{
    auto* aliasTy = dynamic_cast<TypeAliasTy*>(&alias);
    if (aliasTy == nullptr || aliasTy->declPtr == nullptr || !aliasTy->declPtr->type || !aliasTy->declPtr->type->ty) {
        return nullptr;
    }
    return aliasTy->declPtr;
}

// The type managers build types on demand and are not safe for threads; the rules may run on
// several, so their calls into a type manager are taken one at a time.
std::mutex& TypeManagerLock()
{
    // One lock serves both type managers. It is not recursive, so code holding it must not call
    // anything here that takes it again.
    static std::mutex lock;
    return lock;
}

// The type re-instantiated in `manager` with `typeArgs`; null when there is nothing to build.
Ty* Reinstantiate(TypeManager* manager, Ty& ty, const std::vector<Ty*>& typeArgs)
{
    // The argument count has to match the type's own, so a call with no arguments leaves a type
    // that has some as it is written.
    if (manager == nullptr || !ty.HasGeneric() || ty.typeArgs.size() != typeArgs.size()) {
        return nullptr;
    }
    Decl* decl = Ty::GetDeclOfTy<Decl>(&ty);
    if (decl == nullptr) {
        return nullptr;
    }
    // Held only until the return, so TypeStringAt can recurse on the result without meeting its
    // own lock.
    const std::lock_guard<std::mutex> hold(TypeManagerLock());
    switch (decl->astKind) {
        case ASTKind::CLASS_DECL: return manager->GetClassTy(*decl, typeArgs);
        case ASTKind::INTERFACE_DECL: return manager->GetInterfaceTy(*decl, typeArgs);
        case ASTKind::ENUM_DECL: return manager->GetEnumTy(*decl, typeArgs);
        case ASTKind::STRUCT_DECL: return manager->GetStructTy(*decl, typeArgs);
        // A declaration of another kind gives its own type, with the arguments unused.
        default: return decl->ty.get();
    }
}

// Alias chains are followed in a loop, so their length costs no stack.
std::string TypeStringAt(TypeManager* manager, Ty* ty, const std::vector<Ty*>& typeArgs, AliasPath& aliases)
{
    // A null type gives an empty text, which makes two missing types compare as the same in
    // Dsl::IsSameType.
    if (ty == nullptr) {
        return {};
    }
    // Every way out goes back to this length. Only aliases enclosing the current type count as
    // repeated, so two parameters of one function type may use the same alias.
    const std::size_t entered = aliases.Size();
    const std::vector<Ty*>* args = &typeArgs;
    std::string text = Ty::ToString(ty);
    while (NeedsCanonicalForm(text) && ty->kind == TypeKind::TYPE_ALIAS) {
        TypeAliasDecl* alias = AliasDeclWithTarget(*ty);
        if (alias == nullptr || !aliases.Enter(alias)) {
            aliases.LeaveTo(entered);
            // Without a target, or on a repetition, the text is that of the alias reached so far,
            // which need not be the type the call began with.
            return text;
        }
        // The target is filled in with the arguments of the alias just followed, no longer with
        // those the caller passed.
        args = &ty->typeArgs;
        ty = alias->type->ty.get();
        text = Ty::ToString(ty);
    }
    if (NeedsCanonicalForm(text)) {
        if (ty->kind == TypeKind::FUNC) {
            if (auto* func = dynamic_cast<FuncTy*>(ty)) {
                text = FuncTypeString(manager, *func, *args, aliases);
            }
        } else if (Ty* instance = Reinstantiate(manager, *ty, *args); instance != nullptr && !instance->HasGeneric()) {
            // An instance that still has generics is dropped and the text stays as written. One
            // without generics makes Reinstantiate return null, so this step cannot repeat itself
            // on the same type.
            text = TypeStringAt(manager, instance, {}, aliases);
        }
    }
    aliases.LeaveTo(entered);
    return text;
}

// The members of a class-like declaration's body, in the front end's order; a missing body of a
// class, interface or struct raises NullPointerException.
std::vector<Ptr<Decl>> BodyMembers(Decl& decl)
{
    std::vector<Ptr<Decl>> members;
    // Generic over the body, since classes, interfaces and structs have bodies of different node
    // types that all hold a decls list.
    auto collect = [&members](auto& body) {
        for (const auto& member : Ptr(body.get())->decls) {
            members.emplace_back(member.get());
        }
    };
    if (auto* cls = dynamic_cast<ClassDecl*>(&decl)) {
        collect(cls->body);
    } else if (auto* iface = dynamic_cast<InterfaceDecl*>(&decl)) {
        collect(iface->body);
    } else if (auto* st = dynamic_cast<StructDecl*>(&decl)) {
        collect(st->body);
    } else {
        // Other kinds, such as enums, have their members listed by the front end itself.
        members = decl.GetMemberDeclPtrs();
    }
    return members;
}

// The declaration of an inherited type node's semantic type; null when either is missing.
Decl* DeclOfTypeNode(Ptr<Type> node)
{
    if (!node || !node->ty) {
        return nullptr;
    }
    return Ty::GetDeclOfTy<Decl>(node->ty.get());
}

// Null for a declaration that cannot inherit, which callers treat like an empty list.
const std::vector<OwnedPtr<Type>>* InheritedTypesOf(Decl& decl)
{
    auto* inheritable = dynamic_cast<InheritableDecl*>(&decl);
    return inheritable != nullptr ? &inheritable->inheritedTypes : nullptr;
}

bool IsAbstract(Decl& decl)
{
    return decl.TestAttr(Attribute::ABSTRACT);
}

// A super type whose members the inherited-member walks look into: an interface, or a class
// other than the root class.
bool IsWalkedSuperType(const Ty& ty)
{
    return ty.kind == TypeKind::INTERFACE || (ty.kind == TypeKind::CLASS && Ty::ToString(&ty) != ROOT_CLASS_TEXT);
}

} // namespace

// Starts with an empty alias path of its own, so calls on several threads share no walk state.
std::string GetTypeString(TypeManager* manager, Ty* ty, const std::vector<Ty*>& typeArgs)
{
    AliasPath aliases;
    return TypeStringAt(manager, ty, typeArgs, aliases);
}

bool Dsl::IsSameType(Ty* a, Ty* b) const
{
    // The object test comes first because it avoids building texts. Otherwise each side is written
    // out with its own type manager, as the two types come from different compiler instances and
    // have no common objects to rely on.
    return IsSameTypeObject(a, b) || GetTypeString(oldTypeManager, a) == GetTypeString(newTypeManager, b);
}

// Compares the name and the parameter types of the first list by position. Return types and
// parameter names are not looked at, so callers that care must check them separately.
bool Dsl::IsSameSignature(Ptr<Node> a, Ptr<Node> b) const
{
    auto* fa = dynamic_cast<FuncDecl*>(a.get());
    auto* fb = dynamic_cast<FuncDecl*>(b.get());
    if (fa == nullptr || fb == nullptr) {
        return false;
    }
    if (fa->identifier.GetRawText() != fb->identifier.GetRawText()) {
        return false;
    }
    // Both functions are expected to have a body node, since that is where the parameter lists are
    // kept; an empty list of lists gives false.
    const auto& listsA = fa->funcBody->paramLists;
    const auto& listsB = fb->funcBody->paramLists;
    if (listsA.empty() || listsB.empty()) {
        return false;
    }
    const auto& paramsA = listsA.front()->params;
    const auto& paramsB = listsB.front()->params;
    if (paramsA.size() != paramsB.size()) {
        return false;
    }
    for (std::size_t i = 0; i < paramsA.size(); ++i) {
        if (!IsSameType(paramsA[i]->ty, paramsB[i]->ty)) {
            return false;
        }
    }
    return true;
}

// Tells whether a is among the super types of b, so the order of the arguments matters.
bool Dsl::IsSuperTypeOf(Ty* a, Ty* b) const
{
    if (a == nullptr || b == nullptr) {
        return false;
    }
    std::set<Ty*> supers;
    {
        const std::lock_guard<std::mutex> hold(TypeManagerLock());
        if (oldTypeManager != nullptr) {
            supers = oldTypeManager->GetAllSuperTys(*b, {}, true);
        }
        // The new manager is asked only when the old one is missing or finds no super types; the
        // two results are never merged.
        if (supers.empty() && newTypeManager != nullptr) {
            supers = newTypeManager->GetAllSuperTys(*b, {}, true);
        }
    }
    // Compared as texts because a may be an object of the other compiler instance than the super
    // types found.
    const std::string wanted = a->String();
    for (Ty* super : supers) {
        if (super != nullptr && super->String() == wanted) {
            return true;
        }
    }
    return false;
}

// Members are compared position by position, so moving one past another of a different type
// changes the answer even though the set of members is the same.
bool Dsl::IsSameMemberLayout(Decl& oldDecl, Decl& newDecl) const
{
    const auto oldMembers = MemberDecls(oldDecl);
    const auto newMembers = MemberDecls(newDecl);
    if (oldMembers.size() != newMembers.size()) {
        return false;
    }
    // Protected members are matched by name only in a class; in any other kind they are compared
    // by type, like private ones.
    const bool inClass = oldDecl.astKind == ASTKind::CLASS_DECL;
    for (std::size_t i = 0; i < oldMembers.size(); ++i) {
        if (!IsSameMember(oldMembers[i], newMembers[i], inClass)) {
            return false;
        }
    }
    return true;
}

bool Dsl::IsSameMember(Ptr<Decl> x, Ptr<Decl> y, bool inClass) const
{
    // Members visible on both sides are told apart by mangled name alone. For the rest the name
    // does not count: a private member renamed with its type kept goes on to the type check and
    // passes it. The mangled names are read as already filled, not computed here.
    if (x && y && ((IsPublicDecl(x) && IsPublicDecl(y)) || (inClass && IsProtectedDecl(x) && IsProtectedDecl(y)))) {
        return x->mangledName == y->mangledName;
    }
    // A null entry stands for a member without type.
    if (!IsSameType(x ? x->ty.get() : nullptr, y ? y->ty.get() : nullptr)) {
        return false;
    }
    // Initial values matter only when HasAttribute5 holds on both sides and x is a variable; other
    // members are settled by their types.
    if (HasAttribute5(x) && HasAttribute5(y) && IsVarDecl(x)) {
        auto* vx = dynamic_cast<VarDecl*>(x.get());
        auto* vy = dynamic_cast<VarDecl*>(y.get());
        // A variable laid out against something that is no variable keeps no layout.
        return vx != nullptr && vy != nullptr && IsSameInitValue(*vx, *vy);
    }
    return true;
}

bool Dsl::IsSameInitValue(VarDecl& x, VarDecl& y) const
{
    Ty* tx = x.ty.get();
    Ty* ty = y.ty.get();
    if (tx == nullptr || ty == nullptr) {
        return false;
    }
    // Either type may be the super type of the other, so both directions are tried after the
    // cheaper test for sameness.
    if (!IsSameType(tx, ty) && !IsSuperTypeOf(ty, tx) && !IsSuperTypeOf(tx, ty)) {
        return false;
    }
    Expr* ix = x.initializer.get();
    Expr* iy = y.initializer.get();
    // Without an initial value in x there is nothing to compare, whatever y has.
    if (ix == nullptr) {
        return true;
    }
    if (auto* lx = dynamic_cast<LitConstExpr*>(ix)) {
        auto* ly = dynamic_cast<LitConstExpr*>(iy);
        // Values are compared only when both have the same form. A literal 1 against a literal 2
        // is a difference, while a literal against a call or against no value passes. References
        // and calls below follow the same rule.
        return ly == nullptr || lx->stringValue == ly->stringValue;
    }
    if (auto* rx = dynamic_cast<RefExpr*>(ix)) {
        auto* ry = dynamic_cast<RefExpr*>(iy);
        return ry == nullptr || rx->ref.identifier.GetRawText() == ry->ref.identifier.GetRawText();
    }
    if (auto* cx = dynamic_cast<CallExpr*>(ix)) {
        auto* cy = dynamic_cast<CallExpr*>(iy);
        return cy == nullptr || IsSameCallee(*cx, *cy);
    }
    // Other forms of expression are not compared and count as the same.
    return true;
}

// Looks at the name of the called function only, not at the arguments; a callee that is no plain
// reference on either side passes.
bool Dsl::IsSameCallee(CallExpr& x, CallExpr& y) const
{
    auto* rx = dynamic_cast<RefExpr*>(x.baseFunc.get());
    auto* ry = dynamic_cast<RefExpr*>(y.baseFunc.get());
    return rx == nullptr || ry == nullptr || rx->ref.identifier.Val() == ry->ref.identifier.Val();
}

// One constructor that is const or has the frozen annotation is enough. Entries are read without a
// null test, so the member list must hold none.
bool Dsl::HasConstOrFrozenInit(Decl& decl) const
{
    for (const OwnedPtr<Decl>& entry : MemberDecls(decl)) {
        const Ptr<Decl> member = entry.get();
        if (member->TestAttr(Attribute::CONSTRUCTOR) && (IsConstDecl(member) || HasFrozenAnnotation(member))) {
            return true;
        }
    }
    return false;
}

// Writes the computed name into the declaration although the method is const, so the next call and
// other readers of the field find it filled.
std::string Dsl::GetMangledName(Decl& decl) const
{
    if (decl.mangledName.empty()) {
        decl.mangledName = BaseMangler(MANGLE_DOLLAR_PREFIX).Mangle(decl);
    }
    return decl.mangledName;
}

// Functions match by name and parameter types, properties by identifier alone. Members of any
// other kind, or of two different kinds, never match.
bool Dsl::MembersMatch(Ptr<Decl> superMember, Ptr<Decl> member) const
{
    if (IsFuncDecl(superMember) && IsFuncDecl(member)) {
        return IsSameSignature(superMember, member);
    }
    if (IsPropDecl(superMember) && IsPropDecl(member)) {
        return IsSameIdentifier(superMember, member);
    }
    return false;
}

namespace {

// The walks of the inherited members, with the depth that stops them on a cyclic graph.
struct InheritanceWalk {
    const Dsl& dsl;

    // Goes through one type's body in order, adding concrete members to `implemented` and looking
    // up each abstract one there. It returns true at the first abstract member without a match, so
    // the list may then be incomplete.
    bool Unimplemented(Ptr<Type> node, std::vector<Ptr<Decl>>& implemented, int depth) const
    {
        Decl* decl = DeclOfTypeNode(node);
        if (decl == nullptr || depth > MAX_DEPTH) {
            return false;
        }
        for (const Ptr<Decl>& member : BodyMembers(*decl)) {
            if (!IsAbstract(*member)) {
                implemented.push_back(member);
                continue;
            }
            bool provided = false;
            for (const Ptr<Decl>& entry : implemented) {
                if (dsl.MembersMatch(member, entry)) {
                    provided = true;
                    break;
                }
            }
            if (!provided) {
                return true;
            }
        }
        // Super interfaces share the one list: with a concrete f here and an abstract f in a super
        // interface, the latter is found provided. What one super interface adds also counts for
        // those after it. Super classes are not followed.
        if (const auto* supers = InheritedTypesOf(*decl)) {
            for (const auto& super : *supers) {
                if (super && super->ty && super->ty->kind == TypeKind::INTERFACE &&
                    Unimplemented(super, implemented, depth + 1)) {
                    return true;
                }
            }
        }
        return false;
    }

    // Looks for a concrete match in the type itself and then upwards. An abstract match does not
    // end the search, since a super type further up may still have a concrete one.
    bool Inherits(Ptr<Type> node, Ptr<Decl> member, int depth) const
    {
        Decl* decl = WalkedSuperDecl(node, depth);
        if (decl == nullptr) {
            return false;
        }
        for (const Ptr<Decl>& candidate : BodyMembers(*decl)) {
            if (!IsAbstract(*candidate) && dsl.MembersMatch(candidate, member)) {
                return true;
            }
        }
        return AnySuper(*decl, [&](Ptr<Type> super) { return Inherits(super, member, depth + 1); });
    }

    bool InheritedIsAbstract(Ptr<Type> node, Ptr<Decl> member, int depth) const
    {
        Decl* decl = WalkedSuperDecl(node, depth);
        if (decl == nullptr) {
            return false;
        }
        for (const Ptr<Decl>& candidate : BodyMembers(*decl)) {
            if (candidate && dsl.MembersMatch(candidate, member)) {
                // The first match in a type decides for that type, and its super types are not
                // asked. A concrete match gives false, after which AnySuper still tries the next
                // super type at the level below.
                return IsAbstract(*candidate);
            }
        }
        return AnySuper(*decl, [&](Ptr<Type> super) { return InheritedIsAbstract(super, member, depth + 1); });
    }

    // The declaration of a super type whose members the walks look into; null for anything else.
    static Decl* WalkedSuperDecl(Ptr<Type> node, int depth)
    {
        // A type at depth 256 is still looked into, one at 257 is not. The null tests come first,
        // as IsWalkedSuperType takes the type by reference.
        if (!node || !node->ty || !IsWalkedSuperType(*node->ty) || depth > MAX_DEPTH) {
            return nullptr;
        }
        return DeclOfTypeNode(node);
    }

    // Stops at the first super type that passes. Null entries are handed on as they are, so a test
    // must cope with a null node, as the walks do through WalkedSuperDecl.
    template <typename Test>
    static bool AnySuper(Decl& decl, const Test& test)
    {
        if (const auto* supers = InheritedTypesOf(decl)) {
            for (const auto& super : *supers) {
                if (test(Ptr<Type>(super))) {
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace

// The caller's list is extended in place, and what it already holds counts as implemented from the
// start.
bool Dsl::HasUnimplementedMember(Ptr<Type> node, std::vector<Ptr<Decl>>& implemented) const
{
    return InheritanceWalk{*this}.Unimplemented(node, implemented, 0);
}

bool Dsl::HasUnimplementedInheritedMember(Ptr<Node> oldDecl, Ptr<Node> newDecl) const
{
    auto* oldInheritable = dynamic_cast<InheritableDecl*>(oldDecl.get());
    auto* newInheritable = dynamic_cast<InheritableDecl*>(newDecl.get());
    if (oldInheritable == nullptr || newInheritable == nullptr) {
        return false;
    }
    // A class that is not abstract ends here with false; abstract classes, interfaces and other
    // inheritable kinds go on.
    if (oldInheritable->astKind == ASTKind::CLASS_DECL && !IsAbstract(*oldInheritable)) {
        return false;
    }
    for (const auto& added : newInheritable->inheritedTypes) {
        if (!added || !added->ty || added->ty->kind != TypeKind::INTERFACE) {
            continue;
        }
        bool alreadyInherited = false;
        for (const auto& kept : oldInheritable->inheritedTypes) {
            // The nodes belong to different trees, so an interface is recognised as kept by its
            // text.
            if (kept->ToString() == added->ToString()) {
                alreadyInherited = true;
                break;
            }
        }
        // A fresh list for each added interface: the concrete members of one do not count as
        // implementations for the next.
        std::vector<Ptr<Decl>> implemented;
        if (!alreadyInherited && HasUnimplementedMember(added, implemented)) {
            return true;
        }
    }
    return false;
}

bool Dsl::InheritsMember(Ptr<Type> node, Ptr<Decl> member) const
{
    return InheritanceWalk{*this}.Inherits(node, member, 0);
}

// Starts at the super types of the declaration, so its own members cannot match themselves.
bool Dsl::IsOverridingMember(Ptr<Node> decl, Ptr<Decl> member) const
{
    auto* inheritable = dynamic_cast<InheritableDecl*>(decl.get());
    return inheritable != nullptr &&
        InheritanceWalk::AnySuper(*inheritable, [&](Ptr<Type> super) { return InheritsMember(super, member); });
}

// False covers both a concrete match and no match at all; a caller that must tell them apart can
// also ask InheritsMember.
bool Dsl::InheritedMemberIsAbstract(Ptr<Type> node, Ptr<Decl> member) const
{
    return InheritanceWalk{*this}.InheritedIsAbstract(node, member, 0);
}

bool Dsl::OverridesAbstractMember(Ptr<Node> decl, Ptr<Node> member) const
{
    auto* inheritable = dynamic_cast<InheritableDecl*>(decl.get());
    auto* memberDecl = dynamic_cast<Decl*>(member.get());
    return inheritable != nullptr && memberDecl != nullptr &&
        InheritanceWalk::AnySuper(*inheritable,
                                  [&](Ptr<Type> super) { return InheritedMemberIsAbstract(super, memberDecl); });
}

// One direction only: true when b is the same type as a or one of its super types, and false when
// b is a subtype of a.
bool Dsl::IsSameOrSuperType(Ty* a, Ty* b) const
{
    return a != nullptr && b != nullptr && (IsSameType(a, b) || IsSuperTypeOf(b, a));
}

bool Dsl::IsSameFuncSignature(Ptr<Node> a, Ptr<Node> b) const
{
    return IsFuncDecl(a) && IsFuncDecl(b) && IsSameSignature(a, b);
}
