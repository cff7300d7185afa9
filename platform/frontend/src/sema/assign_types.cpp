// Semantic types of type nodes and declarations.
#include <algorithm>
#include <string_view>

#include "analyser.h"

namespace Quorvel::Sema {

using namespace AST;

// Goes through the `TopLevel` index, so extends are not found, and when several declarations share
// the name the first in source order wins. A null prelude or an unknown name gives null, which
// each caller here tests before use.
Decl* Analyser::PreludeDecl(Package* prelude, const std::string& name)
{
    if (prelude == nullptr) {
        return nullptr;
    }
    const auto& found = TopLevel(*prelude, name);
    return found.empty() ? nullptr : found.front();
}

namespace {

// Matches by package name and not by `ctx.prelude`, so it also holds while `std.core` itself is
// the package analysed. The `outerDecl` test keeps a nested declaration of the same name from
// matching.
bool IsPreludeDecl(const Decl& d, const std::string& name)
{
    return d.identifier.Val() == name && d.curFile && d.curFile->curPackage &&
        d.curFile->curPackage->fullPackageName == "std.core" && !d.outerDecl;
}

} // namespace

// Computes the type bottom-up and stores it in each node's `ty` on the way. Names are not looked
// up here: the targets must already be set on the nodes, and `scope` matters only for `This`. Null
// comes back only for a null node; whatever else cannot be typed becomes the invalid type, so a
// caller can take null to mean that no type is written.
Ty* Analyser::TyOfType(Type* type, const TypeScope& scope)
{
    TypeManager& tm = ctx.types;
    if (type == nullptr) {
        return nullptr;
    }
    Ty* ty = nullptr;
    // A null entry stays in the result as null, which keeps the positions and the argument count.
    auto argTys = [&](std::vector<OwnedPtr<Type>>& list) {
        std::vector<Ty*> out;
        for (auto& a : list) {
            out.push_back(TyOfType(a.get(), scope));
        }
        return out;
    };
    auto named = [&](Decl* target, std::vector<OwnedPtr<Type>>& args) -> Ty* {
        // The arguments are typed before the target is looked at, so their nodes get a type and
        // report their errors even when the target is missing or takes no arguments.
        std::vector<Ty*> tys = argTys(args);
        if (target == nullptr) {
            return &TypeManager::theInvalidTy;
        }
        if (target->astKind == ASTKind::GENERIC_PARAM_DECL) {
            return tm.GetGenericsTy(*target);
        }
        // Must come before the switch, which would otherwise build an ordinary nominal type from
        // the declaration instead of the one shared C string type.
        if (IsPreludeDecl(*target, "CString")) {
            return &TypeManager::theCStringTy;
        }
        Ty* made = nullptr;
        switch (target->astKind) {
            case ASTKind::CLASS_DECL: made = tm.GetClassTy(*target, tys); break;
            case ASTKind::INTERFACE_DECL: made = tm.GetInterfaceTy(*target, tys); break;
            case ASTKind::STRUCT_DECL: made = tm.GetStructTy(*target, tys); break;
            case ASTKind::ENUM_DECL: made = tm.GetEnumTy(*target, tys); break;
            case ASTKind::TYPE_ALIAS_DECL: made = tm.GetTypeAliasTy(*target, tys); break;
            default: break;
        }
        // Null comes from a getter that made no type, or from a target kind without a case above.
        // The invalid type stands in, so the enclosing type can still be built.
        if (made == nullptr) {
            Error(*type, "wrong number of type arguments for '" + target->identifier.GetRawText() + "'");
            return &TypeManager::theInvalidTy;
        }
        return made;
    };
    if (auto* p = NodeAs<PrimitiveType>(type)) {
        // The kind is cast by number, so the enumerators of both enums must keep the same values.
        ty = TypeManager::GetPrimitiveTy(static_cast<TypeKind>(p->kind));
    } else if (auto* r = NodeAs<RefType>(type)) {
        ty = named(r->target.get(), r->typeArguments);
    } else if (auto* q = NodeAs<QualifiedType>(type)) {
        ty = named(q->target.get(), q->typeArguments);
    } else if (auto* o = NodeAs<OptionType>(type)) {
        // An option of Int64 becomes the enum type `Option` with the one argument Int64. The
        // component is typed first, so its node has a type even when the prelude has no `Option`.
        Ty* inner = TyOfType(o->componentType.get(), scope);
        Decl* option = PreludeDecl(ctx.prelude, "Option");
        ty = option != nullptr ? tm.GetEnumTy(*option, {inner}) : nullptr;
    } else if (auto* pt = NodeAs<ParenType>(type)) {
        ty = TyOfType(pt->type.get(), scope);
    } else if (auto* f = NodeAs<FuncType>(type)) {
        ty = tm.GetFunctionTy(argTys(f->paramTypes), TyOfType(f->retType.get(), scope), f->isC);
    } else if (auto* t = NodeAs<TupleType>(type)) {
        ty = tm.GetTupleTy(argTys(t->fieldTypes));
    } else if (NodeAs<ThisType>(type) != nullptr) {
        ty = scope.thisDecl != nullptr ? tm.GetDeclaredTy(*scope.thisDecl) : nullptr;
    }
    if (ty == nullptr) {
        ty = &TypeManager::theInvalidTy;
    }
    type->ty = ty;
    return ty;
}

namespace {

// Goes by the literal's kind alone, so an integer is Int64 whatever its value. A string has no
// type when the prelude declares no `String`.
Ty* LiteralTy(const LitConstExpr& lit, Decl* stringDecl, TypeManager& tm)
{
    switch (lit.kind) {
        case LitConstKind::INTEGER: return TypeManager::GetPrimitiveTy(TypeKind::INT64);
        case LitConstKind::FLOAT: return TypeManager::GetPrimitiveTy(TypeKind::FLOAT64);
        case LitConstKind::RUNE: return TypeManager::GetPrimitiveTy(TypeKind::RUNE);
        case LitConstKind::BOOL: return TypeManager::GetPrimitiveTy(TypeKind::BOOLEAN);
        case LitConstKind::UNIT: return TypeManager::GetPrimitiveTy(TypeKind::UNIT);
        case LitConstKind::STRING: {
            return stringDecl != nullptr ? tm.GetStructTy(*stringDecl, {}) : nullptr;
        }
    }
    return nullptr;
}

} // namespace

// Looks only at the shape of the expression and at types already stored; null means not known yet.
// For `(1 + 2) < 3` the operator alone gives Boolean, without a look at the operands; for `1 + x`
// the left operand gives Int64.
Ty* Analyser::InferredTy(Expr* expr)
{
    if (expr == nullptr) {
        return nullptr;
    }
    if (auto* lit = NodeAs<LitConstExpr>(expr)) {
        return LiteralTy(*lit, PreludeDecl(ctx.prelude, "String"), ctx.types);
    }
    if (auto* p = NodeAs<ParenExpr>(expr)) {
        return InferredTy(p->expr.get());
    }
    static const std::vector<std::string> BOOLEAN_OPS = {"==", "!=", "<", "<=", ">", ">=", "&&", "||", "!"};
    auto isBooleanOp = [](const std::string& op) {
        return std::find(BOOLEAN_OPS.begin(), BOOLEAN_OPS.end(), op) != BOOLEAN_OPS.end();
    };
    if (auto* b = NodeAs<BinaryExpr>(expr)) {
        // Only the left operand counts: `x + 1` stays unknown while `x` has no type, although the
        // right side is a literal.
        return isBooleanOp(b->op) ? TypeManager::GetPrimitiveTy(TypeKind::BOOLEAN) : InferredTy(b->leftExpr.get());
    }
    if (auto* u = NodeAs<UnaryExpr>(expr)) {
        return isBooleanOp(u->op) ? TypeManager::GetPrimitiveTy(TypeKind::BOOLEAN) : InferredTy(u->expr.get());
    }
    if (auto* t = NodeAs<TupleLitExpr>(expr)) {
        std::vector<Ty*> elems;
        for (auto& c : t->children) {
            Ty* e = InferredTy(c.get());
            // An unknown element becomes the invalid type, so a tuple never comes back as null:
            // `(1, x)` with `x` unknown gives a tuple of Int64 and the invalid type.
            elems.push_back(e != nullptr ? e : &TypeManager::theInvalidTy);
        }
        return ctx.types.GetTupleTy(elems);
    }
    return expr->ty.get();
}

// Works from the outside in: a declaration gets its own type before its accessors and members are
// visited, because those read the owner's type. Type nodes met on the way are typed as well, even
// where their result is not used for the declaration.
void Analyser::AssignDeclTy(Decl& d, const TypeScope& scope, bool inExtend, const BaseMangler::Chain* outerChain)
{
    // Lives in this call's frame; the nested calls below point to it and return before it goes
    // away.
    BaseMangler::Chain chain;
    FillIdentification(d, inExtend, outerChain, chain);
    TypeManager& tm = ctx.types;
    auto each = [&](std::vector<OwnedPtr<Type>>& list) {
        for (auto& t : list) {
            TyOfType(t.get(), scope);
        }
    };
    auto generic = [&](Generic* g) {
        if (g == nullptr) {
            return;
        }
        // Mostly typed with their links already; read then by other declarations' walks.
        for (auto& p : g->typeParameters) {
            if (p && !p->ty) {
                p->ty = tm.GetGenericsTy(*p);
            }
        }
        for (auto& c : g->genericConstraints) {
            if (c) {
                TyOfType(c->type.get(), scope);
                each(c->upperBounds);
            }
        }
    };
    generic(d.generic.get());
    if (auto* inh = DeclAs<InheritableDecl>(&d)) {
        each(inh->inheritedTypes);
    }
    Decl* owner = d.outerDecl.get();
    // Aliases are left out so that they take the type they name, in the next branch, and not a
    // declared type of their own.
    if (IsTypeDecl(d) && d.astKind != ASTKind::TYPE_ALIAS_DECL) {
        d.ty = tm.GetDeclaredTy(d);
    } else if (auto* a = DeclAs<TypeAliasDecl>(&d)) {
        // `AssignTypes` has typed this package's collected aliases before the walk, so the stored
        // type is normally reused.
        d.ty = a->type && a->type->ty ? a->type->ty.get() : TyOfType(a->type.get(), scope);
    } else if (auto* e = DeclAs<ExtendDecl>(&d)) {
        d.ty = TyOfType(e->extendedType.get(), scope);
    } else if (auto* v = DeclAs<VarDecl>(&d)) {
        // Properties, member and global variables, parameters and enum constructors without
        // parameters.
        if (v->type) {
            v->ty = TyOfType(v->type.get(), scope);
        } else if (d.TestAttr(Attribute::ENUM_CONSTRUCTOR) && owner != nullptr) {
            // A constructor without parameters is itself a value of the enum, so it has the enum's
            // type and not a function type.
            v->ty = tm.GetDeclaredTy(*owner);
        } else {
            v->ty = InferredTy(v->initializer.get());
            // Needed only on threads: `TargetTy` later compares this index with the reading range
            // to tell whether the walk in turn would have seen a type here.
            if (!v->ty && v->initializer && range != nullptr) {
                range->untyped.emplace_back(&d, range->at);
            }
        }
        if (auto* prop = DeclAs<PropDecl>(&d)) {
            for (auto* list : {&prop->getters, &prop->setters}) {
                for (auto& acc : *list) {
                    if (acc) {
                        // Comes after `v->ty` is set, since a getter's result and a setter's
                        // untyped parameter take the property's type.
                        AssignDeclTy(*acc, MemberScope(scope, d, *acc), inExtend, &chain);
                    }
                }
            }
        }
    } else if (d.astKind == ASTKind::FUNC_DECL || d.astKind == ASTKind::PRIMARY_CTOR_DECL) {
        // Null for a primary constructor, hence the test of `f` before `isGetter` is read;
        // `FuncBodyOf` serves both kinds.
        auto* f = DeclAs<FuncDecl>(&d);
        FuncBody* body = FuncBodyOf(d);
        Ty* ret = nullptr;
        if (body != nullptr) {
            generic(body->generic.get());
            ret = TyOfType(body->retType.get(), scope);
        }
        auto* prop = DeclAs<PropDecl>(owner);
        // Constructors come first: their result is the owner's type whatever the body states, with
        // the scope's `This` declaration as the fallback when there is no outer declaration.
        if (d.TestAttr(Attribute::CONSTRUCTOR) || d.TestAttr(Attribute::ENUM_CONSTRUCTOR)) {
            ret = owner != nullptr ? tm.GetDeclaredTy(*owner)
                                   : (scope.thisDecl != nullptr ? tm.GetDeclaredTy(*scope.thisDecl) : nullptr);
        } else if (prop != nullptr) {
            ret = f != nullptr && f->isGetter ? prop->ty.get() : TypeManager::GetPrimitiveTy(TypeKind::UNIT);
        } else if (ret == nullptr) {
            ret = TypeManager::GetPrimitiveTy(TypeKind::UNIT);
        }
        // Each further parameter list makes the result a function of the next list.
        std::vector<std::vector<Ty*>> lists;
        if (body != nullptr) {
            for (auto& l : body->paramLists) {
                std::vector<Ty*> params;
                if (l) {
                    for (auto& p : l->params) {
                        if (!p) {
                            continue;
                        }
                        // A parameter without a written type takes the property's type inside an
                        // accessor; elsewhere it stays null until `CompleteTypes`.
                        p->ty = p->type ? TyOfType(p->type.get(), scope) : (prop != nullptr ? prop->ty.get() : nullptr);
                        params.push_back(p->ty.get());
                    }
                }
                lists.push_back(params);
            }
        }
        // Built from the last list to the first. With lists (A) and (B, C) and result R, the first
        // round gives (B, C) -> R and the second (A) -> ((B, C) -> R).
        Ty* fty = ret;
        for (auto it = lists.rbegin(); it != lists.rend(); ++it) {
            fty = tm.GetFunctionTy(*it, fty, d.TestAttr(Attribute::C));
        }
        // Without any list the loop leaves the bare result, so a function type with no parameters
        // is made explicitly.
        d.ty = lists.empty() ? tm.GetFunctionTy({}, ret, d.TestAttr(Attribute::C)) : fty;
    }
    ForEachMember(d, [&](Decl& m) { AssignDeclTy(m, MemberScope(scope, d, m), inExtend, &chain); });
}

namespace {

// Type nodes hold only type nodes, never a declaration, so the walk passes over them.
void CompleteSubtree(Node& n)
{
    if (NodeAs<Type>(&n) != nullptr) {
        return;
    }
    // Only declarations are filled in; an expression without a type keeps null.
    if (!n.ty && NodeAs<Decl>(&n) != nullptr) {
        n.ty = &TypeManager::theInvalidTy;
    }
    n.ForEachChild([](const char*, int, Node& child) { CompleteSubtree(child); });
}

} // namespace

// Has to be the last step: earlier ones read a null type as not known yet, and the invalid type
// set here would hide that.
void Analyser::CompleteTypes()
{
    // Every declaration has a type from here on (the invalid type where nothing was known), so
    // readers that follow a reference's target to its type never meet a null one. The package and
    // its files here, their top-level declarations (each on its own) on the threads.
    pkg.ForEachChild([](const char*, int, Node& file) {
        if (file.astKind != ASTKind::FILE) {
            CompleteSubtree(file);
            return;
        }
        file.ForEachChild([](const char* field, int, Node& child) {
            // These two lists are left to the threaded walk below. The comparison is by the field
            // names that `ForEachChild` passes, so renaming either there would have its
            // declarations walked here too.
            if (std::string_view(field) != "decls" && std::string_view(field) != "extraDecls") {
                CompleteSubtree(child);
            }
        });
    });
    ForEachTopLevelOnThreads([](File&, Decl& d) { CompleteSubtree(d); });
}

// The threaded walk sits between two parts that run on one thread: what the walk reads is prepared
// before it, and what the ranges collected is merged after it, so the shared maps need no lock.
void Analyser::AssignTypes()
{
    // Only the built-in package sets the root class, and does so before this step makes any type.
    if (&pkg == ctx.prelude) {
        if (Decl* object = PreludeDecl(&pkg, "Object")) {
            ctx.types.SetRootClass(*object);
        }
    }
    // Aliases first, each after those it names: a type argument stands for what its alias stands
    // for (TypeManager::AsTypeArgument), which needs the alias's aliased type. Aliases of other
    // packages have theirs already.
    for (Decl* d : aliasesInOrder) {
        auto* alias = DeclAs<TypeAliasDecl>(d);
        if (alias != nullptr && alias->type && !alias->type->ty) {
            TyOfType(alias->type.get(), ScopeOf(*alias));
        }
    }
    ForEachTopLevelOnThreads(
        [&](File&, Decl& d) { AssignDeclTy(d, ScopeOf(d), d.astKind == ASTKind::EXTEND_DECL, nullptr); });
    // Must happen before the next threaded step, because `WalkRanges` replaces `ranges` and the
    // lists with it. From then on the threads only read `untypedAt`. When the walk ran in turn
    // there are no ranges and the map stays empty.
    for (const TopRange& r : ranges) {
        untypedAt.insert(r.untyped.begin(), r.untyped.end());
    }
    // The extends of each declaration in declaration order, as the extend index holds them.
    BuildExtendIndex();
    // The map gives its targets in no fixed order; only the extends of one target are added in
    // source order.
    for (const auto& [target, extends] : extendIndex) {
        for (ExtendDecl* e : extends) {
            ctx.types.AddExtend(*target, *e);
        }
    }
}

} // namespace Quorvel::Sema
