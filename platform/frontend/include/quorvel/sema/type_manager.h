// The front end's type manager: the fixed type objects shared by the whole program, and per
// compiler instance the types built from declarations (instantiations cached, so one
// declaration with the same type arguments always gives the same object).
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quorvel/ast/ast_kind.h"
#include "quorvel/ast/ty_basic.h"
#include "quorvel/ast/ty_composite.h"
#include "quorvel/ast/ty_nominal.h"
#include "quorvel/sema/ty_cache.h"

namespace Quorvel {

namespace AST {
class ExtendDecl;
}

// Builds the list of the 19 primitive types in kind order.
std::vector<AST::PrimitiveTy> BuildPrimitiveTys();

// Generic parameter types to the types that replace them.
using TypeSubst = std::map<AST::Ty*, AST::Ty*>;

// The fixed objects are inline variables: one instance in the program, built at start-up by the
// first unit that includes this header.
//
// Type arguments stand as the types they denote: every type this manager builds from type
// arguments (class, interface, struct, enum, alias and tuple types, so `?T` too) holds each
// argument as AsTypeArgument gives it, so `Box<Id>` with `type Id = Int64` is the type
// `Box<Int64>`. A function type keeps the aliases its parameter and return types are written
// with, as a declaration's own type does; inside a type argument it is rebuilt without them.
class TypeManager {
public:
    inline static AST::InvalidTy theInvalidTy;
    inline static AST::AnyTy theAnyTy;
    inline static AST::QuestTy theQuestTy;
    inline static AST::CStringTy theCStringTy;
    // The 19 primitive types, kinds 1 to 19 at indexes 0 to 18 (all of class PrimitiveTy).
    inline static std::vector<AST::PrimitiveTy> primitiveTys = BuildPrimitiveTys();

    // The primitive type of a kind from 1 to 19; null for any other kind.
    static AST::PrimitiveTy* GetPrimitiveTy(AST::TypeKind kind);

    TypeManager();
    ~TypeManager();
    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    // The type of a declaration with these type arguments; null when the declaration is of
    // another kind or the number of arguments is not that of its type parameters.
    AST::ClassTy* GetClassTy(AST::Decl& decl, const std::vector<AST::Ty*>& typeArgs);
    AST::InterfaceTy* GetInterfaceTy(AST::Decl& decl, const std::vector<AST::Ty*>& typeArgs);
    AST::EnumTy* GetEnumTy(AST::Decl& decl, const std::vector<AST::Ty*>& typeArgs);
    AST::StructTy* GetStructTy(AST::Decl& decl, const std::vector<AST::Ty*>& typeArgs);
    // The alias type of a use of an alias with these arguments (any number).
    AST::TypeAliasTy* GetTypeAliasTy(AST::Decl& decl, const std::vector<AST::Ty*>& typeArgs);
    AST::GenericsTy* GetGenericsTy(AST::Decl& genericParam);
    AST::FuncTy* GetFunctionTy(const std::vector<AST::Ty*>& params, AST::Ty* ret, bool isC = false);
    AST::TupleTy* GetTupleTy(const std::vector<AST::Ty*>& elems);
    // The type of a class-like declaration or an alias applied to its own type parameters.
    AST::Ty* GetDeclaredTy(AST::Decl& decl);

    // `ty` as it stands for a type argument: an alias replaced by what it stands for (with its
    // arguments substituted for its type parameters), a function type rebuilt from its parameter
    // and return types so taken; any other type unchanged (its own arguments are so already).
    // An alias whose aliased type node has no type yet stays as it is.
    AST::Ty* AsTypeArgument(AST::Ty* ty);

    // `ty` with the generic parameter types of `subst` replaced (instantiated in this manager).
    AST::Ty* Substitute(AST::Ty* ty, const TypeSubst& subst);

    // Every super type of `ty`, transitively: the types its declaration inherits (with the type
    // arguments substituted for the declaration's type parameters, and `subst` applied), for
    // classes the root class, and with `withExtends` the interfaces that extends of the
    // declaration add. Works from the type's own declaration, so it answers for types of another
    // instance too (extends are known only for this instance's declarations). `ty` itself is
    // not included; a type without declaration has none.
    std::set<AST::Ty*> GetAllSuperTys(AST::Ty& ty, const TypeSubst& subst = {}, bool withExtends = true);

    // While on, the caches are locked around each find-or-create, so that types may be asked for
    // on several threads at once (the analysis turns it on around its threads).
    void SetConcurrent(bool on) { concurrent = on; }
    // What one walk on a thread found in the caches, looked in first, so that the types it asks
    // for again take no lock. A key gives the object the shared caches hold, so the copy only
    // spares the lock. Set for the current thread with SetLocalCaches (null: none).
    struct LocalCaches {
        TyCache declTys;
        TyCache funcTys;
        TyCache tupleTys;
    };
    static void SetLocalCaches(LocalCaches* caches) { localCaches = caches; }

    // Recorded by the analysis: an extend of a class-like declaration, and the root class.
    void AddExtend(const AST::Decl& extended, AST::ExtendDecl& extend);
    void SetRootClass(AST::Decl& objectDecl) { rootClass = &objectDecl; }

    // The name types of a declaration are written with: "package:Name" ("package:Outer.Name" for
    // a nested one), the bare name for declarations of the built-in package std.core.
    static std::string FullName(const AST::Decl& decl);

private:
    // A cache cut by the key's hash into shards, each with its own lock and the types it made.
    // The same key always lands in the same shard, so one key gives one object on any thread.
    struct Shard {
        std::mutex lock;
        TyCache table;
        std::vector<std::unique_ptr<AST::Ty>> owned;
    };
    static constexpr std::size_t SHARDS = 16;
    using Cache = std::array<Shard, SHARDS>;

    // The type stored under `key`, made by `make` (a unique_ptr of a type) when there is none.
    template <typename T, typename Make>
    T* FindOrMake(Cache& cache, TyCache LocalCaches::*local, const TyKeyView& key, Make&& make);
    template <typename T>
    T* GetNominal(AST::Decl& decl, const std::vector<AST::Ty*>& typeArgs, AST::ASTKind kind);
    // `args` taken by AsTypeArgument: `args` itself when that changes none, else `scratch` filled.
    const std::vector<AST::Ty*>& AsTypeArguments(const std::vector<AST::Ty*>& args, std::vector<AST::Ty*>& scratch);
    void CollectSupers(AST::Ty& ty, bool withExtends, std::set<AST::Ty*>& out, std::set<std::string>& seen, int depth);

    // By declaration and type arguments.
    Cache declTys;
    // By return type, parameter types and whether the function is a C one.
    Cache funcTys;
    // By element types.
    Cache tupleTys;
    bool concurrent = false;
    static thread_local LocalCaches* localCaches;
    std::unordered_map<const AST::Decl*, std::vector<AST::ExtendDecl*>> extendsOf;
    AST::Decl* rootClass = nullptr;
    // Alias expansions of AsTypeArgument under way on this thread (nested through the
    // instantiations they make); bounded, so that a cyclic alias made by hand ends instead of
    // recursing.
    static thread_local int aliasExpansions;
};

} // namespace Quorvel
