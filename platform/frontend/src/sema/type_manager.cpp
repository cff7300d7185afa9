// Types built from declarations: instantiation, substitution and the super types of a type.
#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "quorvel/sema/type_manager.h"

#include <algorithm>
#include <type_traits>

namespace Quorvel {

using namespace AST;

namespace {

// Stops chains that produce a new type at every step: with `I<T> <: I<C<T>>` no type text ever
// repeats, so the check for types already seen would not end the walk.
constexpr int MAX_SUPER_DEPTH = 256;
// Alias expansions nested in one another before AsTypeArgument leaves an alias as it is.
constexpr int MAX_ALIAS_EXPANSIONS = 256;
// Substitution can double a type's size per inheritance step (`I<T> <: J<(T, T)>`); super types
// larger than this many type nodes are left out rather than written out.
constexpr int MAX_SUPER_TYPE_NODES = 4096;

// Whether the type, written out, has more than `budget` nodes (the walk stops at the budget).
bool TooLarge(const Ty* ty, int& budget)
{
    if (ty == nullptr) {
        return false;
    }
    // The budget is shared by the whole walk through the reference. With 4096, the 4096th node
    // brings it to 0 and still passes; the next one makes it negative and ends the walk.
    if (--budget < 0) {
        return true;
    }
    for (const Ty* a : ty->typeArgs) {
        if (TooLarge(a, budget)) {
            return true;
        }
    }
    return false;
}

std::size_t TypeParamCount(const Decl& decl)
{
    return decl.generic ? decl.generic->typeParameters.size() : 0;
}

// The generic parameter types of a declaration's own type parameters (null for a parameter
// without type).
std::vector<Ty*> OwnParamTys(const Decl& decl)
{
    std::vector<Ty*> out;
    if (decl.generic) {
        for (const auto& p : decl.generic->typeParameters) {
            // A null entry keeps the positions in step with the type arguments, which are matched
            // by index.
            out.push_back(p ? p->ty.get() : nullptr);
        }
    }
    return out;
}

} // namespace

// Counted per thread because the nesting runs through several methods, from AsTypeArgument to
// Substitute to the Get methods and back, with no parameter to carry it.
thread_local int TypeManager::aliasExpansions = 0;
thread_local TypeManager::LocalCaches* TypeManager::localCaches = nullptr;

TypeManager::TypeManager() = default;
TypeManager::~TypeManager() = default;

// Gives one object per key, which lets types be compared by address. The thread's own table is
// tried first without a lock, then the shared shard. `make` runs while the shard is locked, so it
// must not ask for another type from the same cache: the mutex is not recursive. Callers therefore
// finish their arguments beforehand.
template <typename T, typename Make>
T* TypeManager::FindOrMake(Cache& cache, TyCache LocalCaches::*local, const TyKeyView& key, Make&& make)
{
    const std::size_t hash = TyCache::Hash(key);
    TyCache* mine = concurrent && localCaches != nullptr ? &(localCaches->*local) : nullptr;
    if (mine != nullptr) {
        if (Ty* found = mine->Find(key, hash)) {
            return static_cast<T*>(found);
        }
    }
    // The table places keys by the low bits of the hash; the shard is chosen by the high ones.
    Shard& shard = cache[(hash >> 56) % SHARDS];
    // Created unlocked, so that outside concurrent mode no lock is taken.
    std::unique_lock<std::mutex> held(shard.lock, std::defer_lock);
    if (concurrent) {
        held.lock();
    }
    Ty* ty = shard.table.Find(key, hash);
    if (ty == nullptr) {
        std::unique_ptr<T> made = make();
        ty = made.get();
        // The shard owns the object and the tables hold plain pointers. Growth of the vector moves
        // only the owning pointers, so addresses already handed out stay valid.
        shard.owned.push_back(std::move(made));
        shard.table.Insert(key, hash, ty);
    }
    // The thread's table missed this key above, as its Insert requires; the next request from this
    // thread needs no lock.
    if (mine != nullptr) {
        mine->Insert(key, hash, ty);
    }
    // The cast fits because each cache holds one family of types, and in `declTys` the head
    // declaration decides which type class was made.
    return static_cast<T*>(ty);
}

// Shared path for classes, interfaces, enums and structs. Gives null when the declaration is of
// another kind or the number of arguments differs from its type parameters, so callers must expect
// null.
template <typename T>
T* TypeManager::GetNominal(Decl& decl, const std::vector<Ty*>& typeArgs, ASTKind kind)
{
    if (decl.astKind != kind || typeArgs.size() != TypeParamCount(decl)) {
        return nullptr;
    }
    std::vector<Ty*> scratch;
    // Aliases are replaced before the key is made, so a type written with an alias and one written
    // with its meaning are the same object. `args` may refer to `scratch`, which has to live until
    // the lookup is done.
    const std::vector<Ty*>& args = AsTypeArguments(typeArgs, scratch);
    TyKeyView key{&decl, args.data(), args.size(), false};
    using DeclT = std::remove_pointer_t<decltype(T::declPtr)>;
    return FindOrMake<T>(declTys, &LocalCaches::declTys, key,
                         [&] { return std::make_unique<T>(static_cast<DeclT*>(&decl), FullName(decl), args); });
}

// Builds the path from the inside out: `Inner` within `Outer` of package p becomes
// "p:Outer.Inner". Names from std.core carry no prefix, and a declaration without a known package
// starts with a bare colon.
std::string TypeManager::FullName(const Decl& decl)
{
    std::string path = decl.identifier.Val();
    const Decl* top = &decl;
    while (top->outerDecl) {
        top = top->outerDecl.get();
        path = top->identifier.Val() + "." + path;
    }
    std::string pkg = top->curFile && top->curFile->curPackage ? top->curFile->curPackage->fullPackageName : "";
    return pkg == "std.core" ? path : pkg + ":" + path;
}

ClassTy* TypeManager::GetClassTy(Decl& decl, const std::vector<Ty*>& typeArgs)
{
    return GetNominal<ClassTy>(decl, typeArgs, ASTKind::CLASS_DECL);
}

InterfaceTy* TypeManager::GetInterfaceTy(Decl& decl, const std::vector<Ty*>& typeArgs)
{
    return GetNominal<InterfaceTy>(decl, typeArgs, ASTKind::INTERFACE_DECL);
}

EnumTy* TypeManager::GetEnumTy(Decl& decl, const std::vector<Ty*>& typeArgs)
{
    return GetNominal<EnumTy>(decl, typeArgs, ASTKind::ENUM_DECL);
}

StructTy* TypeManager::GetStructTy(Decl& decl, const std::vector<Ty*>& typeArgs)
{
    return GetNominal<StructTy>(decl, typeArgs, ASTKind::STRUCT_DECL);
}

// Keeps the alias as a type of its own instead of expanding it; AsTypeArgument does that when the
// alias is used as an argument. The argument count is not compared with the declaration here.
TypeAliasTy* TypeManager::GetTypeAliasTy(Decl& decl, const std::vector<Ty*>& typeArgs)
{
    if (decl.astKind != ASTKind::TYPE_ALIAS_DECL) {
        return nullptr;
    }
    std::vector<Ty*> scratch;
    const std::vector<Ty*>& args = AsTypeArguments(typeArgs, scratch);
    TyKeyView key{&decl, args.data(), args.size(), false};
    return FindOrMake<TypeAliasTy>(declTys, &LocalCaches::declTys, key, [&] {
        return std::make_unique<TypeAliasTy>(static_cast<TypeAliasDecl*>(&decl), FullName(decl), args);
    });
}

GenericsTy* TypeManager::GetGenericsTy(Decl& genericParam)
{
    if (genericParam.astKind != ASTKind::GENERIC_PARAM_DECL) {
        return nullptr;
    }
    // The parameter's declaration alone is the key, so two parameters that are both called T but
    // belong to different declarations get different types.
    const TyKeyView key{&genericParam, nullptr, 0, false};
    return FindOrMake<GenericsTy>(declTys, &LocalCaches::declTys, key, [&] {
        // The scope is the declaration that introduces the parameter (a function's lives in its body).
        const Node* owner = genericParam.outerDecl.get();
        std::string scope = owner != nullptr ? FullName(static_cast<const Decl&>(*owner)) : std::string();
        return std::make_unique<GenericsTy>(static_cast<GenericParamDecl*>(&genericParam), scope,
                                            genericParam.identifier.Val());
    });
}

// The return type serves as the head of the key, and the flag keeps C functions apart from others
// with the same signature. Aliases in the signature are kept here; AsTypeArgument rebuilds the
// function type without them when it becomes an argument.
FuncTy* TypeManager::GetFunctionTy(const std::vector<Ty*>& params, Ty* ret, bool isC)
{
    TyKeyView key{ret, params.data(), params.size(), isC};
    return FindOrMake<FuncTy>(funcTys, &LocalCaches::funcTys, key,
                              [&] { return std::make_unique<FuncTy>(params, ret, isC); });
}

TupleTy* TypeManager::GetTupleTy(const std::vector<Ty*>& elements)
{
    std::vector<Ty*> scratch;
    const std::vector<Ty*>& elems = AsTypeArguments(elements, scratch);
    TyKeyView key{nullptr, elems.data(), elems.size(), false};
    return FindOrMake<TupleTy>(tupleTys, &LocalCaches::tupleTys, key, [&] { return std::make_unique<TupleTy>(elems); });
}

// The type of a declaration seen from inside: its own parameters are its arguments, so class
// `C<T>` gives C applied to T. Other kinds of declaration give null.
Ty* TypeManager::GetDeclaredTy(Decl& decl)
{
    std::vector<Ty*> params = OwnParamTys(decl);
    switch (decl.astKind) {
        case ASTKind::CLASS_DECL: return GetClassTy(decl, params);
        case ASTKind::INTERFACE_DECL: return GetInterfaceTy(decl, params);
        case ASTKind::STRUCT_DECL: return GetStructTy(decl, params);
        case ASTKind::ENUM_DECL: return GetEnumTy(decl, params);
        case ASTKind::TYPE_ALIAS_DECL: return GetTypeAliasTy(decl, params);
        default: return nullptr;
    }
}

// Replaces an alias by what it stands for, also within function types. Other types come back
// unchanged, since their arguments already went through here when the Get methods built them.
Ty* TypeManager::AsTypeArgument(Ty* ty)
{
    if (ty == nullptr) {
        return nullptr;
    }
    if (ty->kind == TypeKind::FUNC) {
        auto* func = dynamic_cast<FuncTy*>(ty);
        if (func == nullptr) {
            return ty;
        }
        std::vector<Ty*> params;
        const std::vector<Ty*>& taken = AsTypeArguments(func->paramTys, params);
        Ty* ret = AsTypeArgument(func->retTy);
        // AsTypeArguments returns the very list it was given when nothing changed, so comparing
        // addresses is enough to keep the existing type.
        return &taken == &func->paramTys && ret == func->retTy ? ty : GetFunctionTy(taken, ret, func->isC);
    }
    auto* alias = ty->kind == TypeKind::TYPE_ALIAS ? dynamic_cast<TypeAliasTy*>(ty) : nullptr;
    // An alias whose aliased type has no type object yet is left as it is, and the expansion limit
    // ends aliases that lead back to themselves.
    if (alias == nullptr || alias->declPtr == nullptr || !alias->declPtr->type || !alias->declPtr->type->ty ||
        aliasExpansions >= MAX_ALIAS_EXPANSIONS) {
        return ty;
    }
    // The alias's type parameters stand for its arguments.
    TypeSubst own;
    // With `type P<T> = (T, T)` and the type P<X>, `own` maps T to X and the substitution below
    // gives (X, X).
    if (const auto& generic = alias->declPtr->generic) {
        for (std::size_t i = 0; i < generic->typeParameters.size() && i < ty->typeArgs.size(); ++i) {
            if (GenericsTy* param = generic->typeParameters[i] ? GetGenericsTy(*generic->typeParameters[i]) : nullptr) {
                own[param] = ty->typeArgs[i];
            }
        }
    }
    // Held up over both calls: Substitute builds new types, which can expand further aliases, and
    // the result may itself be an alias.
    ++aliasExpansions;
    Ty* meant = AsTypeArgument(Substitute(alias->declPtr->type->ty.get(), own));
    --aliasExpansions;
    return meant;
}

// `scratch` must be empty on entry and outlive the result, which refers either to it or to `args`.
// The copy is made at the first change: for {X, A, Y} with A meaning Z, the second step copies the
// list and then puts Z at index 1.
const std::vector<Ty*>& TypeManager::AsTypeArguments(const std::vector<Ty*>& args, std::vector<Ty*>& scratch)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        Ty* taken = AsTypeArgument(args[i]);
        if (taken != args[i] && scratch.empty()) {
            scratch.assign(args.begin(), args.end());
        }
        if (!scratch.empty()) {
            scratch[i] = taken;
        }
    }
    return scratch.empty() ? args : scratch;
}

// Replaces generic parameters throughout a type and rebuilds it through the Get methods, so an
// unchanged type comes back as the same object. Parameters missing from the map stay, and
// replacements are not substituted again.
Ty* TypeManager::Substitute(Ty* ty, const TypeSubst& subst)
{
    if (ty == nullptr || subst.empty()) {
        return ty;
    }
    if (ty->kind == TypeKind::GENERICS) {
        auto it = subst.find(ty);
        return it == subst.end() ? ty : it->second;
    }
    if (auto* f = dynamic_cast<FuncTy*>(ty)) {
        std::vector<Ty*> params;
        for (Ty* p : f->paramTys) {
            params.push_back(Substitute(p, subst));
        }
        return GetFunctionTy(params, Substitute(f->retTy, subst), f->isC);
    }
    if (ty->typeArgs.empty()) {
        return ty;
    }
    std::vector<Ty*> args;
    for (Ty* a : ty->typeArgs) {
        args.push_back(Substitute(a, subst));
    }
    if (ty->kind == TypeKind::TUPLE) {
        return GetTupleTy(args);
    }
    Decl* decl = ty->GetDecl();
    // For an alias the declaration is read from `declPtr`, so the alias can be rebuilt with its
    // new arguments by the switch below.
    if (auto* alias = dynamic_cast<TypeAliasTy*>(ty)) {
        decl = alias->declPtr;
    }
    if (decl == nullptr) {
        return ty;
    }
    switch (ty->kind) {
        case TypeKind::CLASS: return GetClassTy(*decl, args);
        case TypeKind::INTERFACE: return GetInterfaceTy(*decl, args);
        case TypeKind::STRUCT: return GetStructTy(*decl, args);
        case TypeKind::ENUM: return GetEnumTy(*decl, args);
        case TypeKind::TYPE_ALIAS: return GetTypeAliasTy(*decl, args);
        default: return ty;
    }
}

// Stored under the declaration, not under one instantiation, so CollectSupers finds the extend for
// any arguments of that type.
void TypeManager::AddExtend(const Decl& extended, ExtendDecl& extend)
{
    extendsOf[&extended].push_back(&extend);
}

// Adds the direct super types of `ty` and, through `visit`, theirs in turn. `ty` itself is not
// added unless inheritance leads back to it. `seen` holds type texts, so cycles and types reached
// by several paths are walked once.
void TypeManager::CollectSupers(Ty& ty, bool withExtends, std::set<Ty*>& out, std::set<std::string>& seen, int depth)
{
    auto* decl = NodeAs<InheritableDecl>(ty.GetDecl());
    if (decl == nullptr || depth > MAX_SUPER_DEPTH || !seen.insert(Ty::ToString(&ty)).second) {
        return;
    }
    // The declaration's type parameters stand for the type's arguments.
    TypeSubst own;
    std::vector<Ty*> params = OwnParamTys(*decl);
    for (std::size_t i = 0; i < params.size() && i < ty.typeArgs.size(); ++i) {
        if (params[i] != nullptr) {
            own[params[i]] = ty.typeArgs[i];
        }
    }
    // Each super type gets a fresh budget. One that is too large is dropped together with
    // everything that could be reached only through it.
    auto visit = [&](Ty* super) {
        int budget = MAX_SUPER_TYPE_NODES;
        if (super != nullptr && super->GetDecl() != nullptr && !TooLarge(super, budget)) {
            out.insert(super);
            CollectSupers(*super, withExtends, out, seen, depth + 1);
        }
    };
    // For `class C<T> <: I<T>` and the type C<X>, T maps to X, so I<X> is visited.
    for (const auto& node : decl->inheritedTypes) {
        if (node && node->ty) {
            visit(Substitute(node->ty.get(), own));
        }
    }
    if (withExtends) {
        if (auto it = extendsOf.find(decl); it != extendsOf.end()) {
            for (ExtendDecl* extend : it->second) {
                // The extend's type parameters stand where they appear as arguments of the extended type.
                TypeSubst viaExtend;
                Ty* extendedTy = extend->extendedType ? extend->extendedType->ty.get() : nullptr;
                if (extendedTy != nullptr) {
                    for (std::size_t i = 0; i < extendedTy->typeArgs.size() && i < ty.typeArgs.size(); ++i) {
                        Ty* arg = extendedTy->typeArgs[i];
                        // Only arguments that are bare parameters can be mapped. For `extend<T>
                        // D<T, Y>` applied to D<X, Y>, index 0 maps T to X and index 1 is passed
                        // over.
                        if (arg != nullptr && arg->kind == TypeKind::GENERICS) {
                            viaExtend[arg] = ty.typeArgs[i];
                        }
                    }
                }
                for (const auto& node : extend->inheritedTypes) {
                    if (node && node->ty) {
                        visit(Substitute(node->ty.get(), viaExtend));
                    }
                }
            }
        }
    }
    // Every class reached has the root class as a super type, even when it names none. The root is
    // excluded so that it does not become its own super type.
    if (decl->astKind == ASTKind::CLASS_DECL && rootClass != nullptr && decl != rootClass) {
        visit(GetClassTy(*rootClass, {}));
    }
}

// The result does not depend on the walk's order, but the set is sorted by address, so sort by
// text for stable output. If the substitution gives null, the walk starts from `ty` unchanged.
std::set<Ty*> TypeManager::GetAllSuperTys(Ty& ty, const TypeSubst& subst, bool withExtends)
{
    std::set<Ty*> out;
    std::set<std::string> seen;
    Ty* start = Substitute(&ty, subst);
    CollectSupers(start != nullptr ? *start : ty, withExtends, out, seen, 0);
    return out;
}

} // namespace Quorvel
