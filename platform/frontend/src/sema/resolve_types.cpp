// Imports and the resolution of every type node to the declaration it names.
#include "analyser.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

// The dot goes in only once something has been written, so {"a", "b"} gives "a.b" and an empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& p : parts) {
        out += (out.empty() ? "" : ".") + p;
    }
    return out;
}

// `a.b.C` written as nested qualified types: the path before the last name, when every part
// is a plain name.
bool QualifierPath(const Type* base, std::vector<std::string>& out)
{
    if (auto* r = NodeAs<RefType>(base)) {
        if (!r->typeArguments.empty()) {
            return false;
        }
        out.push_back(r->ref.Val());
        return true;
    }
    if (auto* q = NodeAs<QualifiedType>(base)) {
        // The base is walked before this node's own name is added, so for `a.b` the names land in
        // reading order: "a", then "b". A name is added only after everything to its left has
        // succeeded, so a false result leaves `out` untouched.
        if (!q->typeArguments.empty() || !QualifierPath(q->baseType.get(), out)) {
            return false;
        }
        out.push_back(q->field.Val());
        return true;
    }
    return false;
}

} // namespace

// Fills the file's entry in `imports`: packages imported with a wildcard go to `wildcards`, single
// declarations go to `named` under the name the file sees. A bad import is reported and skipped,
// and the rest are still handled.
void Analyser::BuildImports()
{
    for (const auto& file : pkg.files) {
        if (!file) {
            continue;
        }
        FileImports& fi = imports[file.get()];
        for (const auto& spec : file->imports) {
            if (!spec) {
                continue;
            }
            const ImportContent& c = spec->content;
            std::string name = Join(c.prefixPaths);
            // The package under analysis stands for itself here; FindPackage is asked only about
            // other names.
            Package* target = name == pkg.fullPackageName ? &pkg : FindPackage(name);
            if (target == nullptr && !c.isWildcard) {
                // `import a.b` of the package a.b itself.
                if (FindPackage(name + "." + c.identifier.Val()) != nullptr) {
                    continue;
                }
            }
            if (target == nullptr) {
                Error(*spec, "cannot find package '" + name + "'");
                continue;
            }
            if (c.isWildcard) {
                fi.wildcards.push_back(target);
                continue;
            }
            // Several declarations can share the name; only the first one found is recorded in
            // `named`.
            std::vector<Decl*> found = TopLevel(*target, c.identifier.Val());
            if (found.empty()) {
                Error(*spec, "package '" + name + "' has no declaration '" + c.identifier.Val() + "'");
                continue;
            }
            // An alias replaces the declared name: with one, no entry is made under the original
            // identifier.
            const std::string& visible = c.aliasName.Empty() ? c.identifier.Val() : c.aliasName.Val();
            fi.named.emplace(visible, found.front());
        }
    }
}

// Sets the target of named types and walks into the parts of all other forms, so one call covers a
// whole type tree. Type arguments are resolved before the name that carries them, so mistakes
// inside them are reported even when the outer name is unknown.
void Analyser::ResolveTypeNode(Type& type, const TypeScope& scope)
{
    auto args = [&](std::vector<OwnedPtr<Type>>& list) {
        for (auto& a : list) {
            if (a) {
                ResolveTypeNode(*a, scope);
            }
        }
    };
    if (auto* r = NodeAs<RefType>(&type)) {
        args(r->typeArguments);
        r->target = LookupType(r->ref.Val(), scope);
        if (!r->target) {
            Error(type, "unknown type '" + r->ref.GetRawText() + "'");
        }
        return;
    }
    if (auto* q = NodeAs<QualifiedType>(&type)) {
        args(q->typeArguments);
        std::vector<std::string> path;
        // Everything before the last name must be a package: `a.b.C` gives the path {"a", "b"} and
        // a search for "a.b". A qualifier with type arguments is no plain path, so it ends in the
        // same error as an unknown package.
        Package* p = QualifierPath(q->baseType.get(), path) ? FindPackage(Join(path)) : nullptr;
        if (p == nullptr) {
            Error(type, "unknown package in type '" + q->ToString() + "'");
            return;
        }
        // The name may also belong to declarations that are not types, so those are passed over
        // and the first type wins.
        for (Decl* d : TopLevel(*p, q->field.Val())) {
            if (IsTypeDecl(*d)) {
                q->target = d;
                return;
            }
        }
        Error(type, "unknown type '" + q->ToString() + "'");
        return;
    }
    // No target is stored for `This`; the only check is that the scope has an enclosing type
    // declaration.
    if (auto* t = NodeAs<ThisType>(&type)) {
        if (scope.thisDecl == nullptr) {
            Error(*t, "'This' outside a type");
        }
        return;
    }
    // Option, paren, function and tuple types: their parts.
    type.ForEachChild([&](const char*, int, Node& child) {
        if (auto* sub = NodeAs<Type>(&child)) {
            ResolveTypeNode(*sub, scope);
        }
    });
}

namespace {

// The type nodes that belong to a declaration itself (not to nested declarations or bodies).
template <typename F>
void ForEachOwnTypeNode(Decl& d, F&& f)
{
    auto list = [&](std::vector<OwnedPtr<Type>>& types) {
        for (auto& t : types) {
            if (t) {
                f(*t);
            }
        }
    };
    // A constraint holds the constrained type and its upper bounds, and both are type nodes to
    // visit.
    auto generic = [&](Generic* g) {
        if (g == nullptr) {
            return;
        }
        for (auto& c : g->genericConstraints) {
            if (c) {
                if (c->type) {
                    f(*c->type);
                }
                list(c->upperBounds);
            }
        }
    };
    generic(d.generic.get());
    if (auto* inh = DeclAs<InheritableDecl>(&d)) {
        list(inh->inheritedTypes);
    }
    if (auto* a = DeclAs<TypeAliasDecl>(&d); a && a->type) {
        f(*a->type);
    }
    if (auto* v = DeclAs<VarDecl>(&d); v && v->type) {
        f(*v->type);
    }
    // Parameter types, the return type and the generic constraints kept on a function's body node
    // are reached through it. Statements in the body are not visited here.
    FuncBody* body = FuncBodyOf(d);
    if (body != nullptr) {
        generic(body->generic.get());
        for (auto& l : body->paramLists) {
            if (!l) {
                continue;
            }
            for (auto& p : l->params) {
                if (p && p->type) {
                    f(*p->type);
                }
            }
        }
        if (body->retType) {
            f(*body->retType);
        }
    }
}

} // namespace

// Resolves the declaration's own types in the given scope, then goes down into its members, each
// with a scope derived from this one by MemberScope.
void Analyser::ResolveDeclTypes(Decl& d, const TypeScope& scope)
{
    ForEachOwnTypeNode(d, [&](Type& t) { ResolveTypeNode(t, scope); });
    ForEachMember(d, [&](Decl& m) { ResolveDeclTypes(m, MemberScope(scope, d, m)); });
    // A property keeps its accessors in two lists of their own, and each accessor is resolved like
    // a member, in a scope made from the property.
    if (auto* p = DeclAs<PropDecl>(&d)) {
        for (auto* list : {&p->getters, &p->setters}) {
            for (auto& acc : *list) {
                if (acc) {
                    ResolveDeclTypes(*acc, MemberScope(scope, d, *acc));
                }
            }
        }
    }
}

void Analyser::ResolveTypes()
{
    ForEachTopLevelOnThreads([&](File&, Decl& d) {
        // The extended type first: the scope of the extend's members depends on it.
        if (auto* e = DeclAs<ExtendDecl>(&d); e && e->extendedType) {
            // ForEachOwnTypeNode does not visit the extended type, so this is where it gets its
            // target. ScopeOf is called afresh below so that it sees that target.
            ResolveTypeNode(*e->extendedType, ScopeOf(d));
        }
        ResolveDeclTypes(d, ScopeOf(d));
    });
}

} // namespace Quorvel::Sema
