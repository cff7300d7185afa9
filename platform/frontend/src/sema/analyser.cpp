// The order of the analysis steps, and the lookups they share.
#include "analyser.h"

namespace Quorvel {

bool AnalysePackage(AST::Package& pkg, SemaContext& ctx)
{
    Sema::Analyser analyser(pkg, ctx);
    return analyser.Run();
}

namespace Sema {

using namespace AST;

namespace {

void LinkGenerics(Decl& d)
{
    if (const Generic* g = Analyser::GenericOf(d)) {
        for (const auto& p : g->typeParameters) {
            if (p) {
                p->outerDecl = &d;
            }
        }
    }
    ForEachMember(d, [](Decl& m) { LinkGenerics(m); });
}

} // namespace

void Analyser::LinkGenericsAndAddImplicitAttributes()
{
    ForEachTopLevel([](File&, Decl& d) {
        LinkGenerics(d);
        AddImplicitAttributes(d);
    });
}

bool Analyser::Run()
{
    LinkGenericsAndAddImplicitAttributes();
    BuildImports();
    if (!ok) {
        return false;
    }
    ResolveTypes();
    if (!ok) {
        return false;
    }
    // Cycles first: every later step may follow aliases and super types.
    CheckCycles();
    CheckExtendMembers();
    if (!ok) {
        return false;
    }
    AssignTypes();
    ResolveExpressions();
    CompleteTypes();
    return ok;
}

void Analyser::Error(const Node& at, const std::string& message)
{
    Error(at.begin, message);
}

void Analyser::Error(const Position& at, const std::string& message)
{
    ctx.diag.Error(at, message);
    ok = false;
}

const std::vector<Decl*>& Analyser::TopLevel(const Package& p, const std::string& name)
{
    auto [it, fresh] = topLevelIndex.try_emplace(&p);
    if (fresh) {
        // Sized once for every name, so building it rehashes nothing.
        std::size_t count = 0;
        for (const auto& file : p.files) {
            if (file) {
                count += file->decls.size() + file->extraDecls.size();
            }
        }
        it->second.reserve(count);
        for (const auto& file : p.files) {
            if (!file) {
                continue;
            }
            for (auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& d : *list) {
                    if (d && d->astKind != ASTKind::EXTEND_DECL) {
                        it->second[d->identifier.Val()].push_back(d.get());
                    }
                }
            }
        }
    }
    static const std::vector<Decl*> NONE;
    auto found = it->second.find(name);
    return found == it->second.end() ? NONE : found->second;
}

const std::vector<ExtendDecl*>& Analyser::ExtendsOf(const Decl& d)
{
    if (!extendIndexBuilt) {
        extendIndexBuilt = true;
        ForEachTopLevel([&](File&, Decl& top) {
            auto* e = NodeAs<ExtendDecl>(&top);
            if (e != nullptr && e->extendedType) {
                if (Decl* t = NominalBehind(NodeAs<Decl>(e->extendedType->GetTarget().get()))) {
                    extendIndex[t].push_back(e);
                }
            }
        });
    }
    static const std::vector<ExtendDecl*> NONE;
    auto it = extendIndex.find(&d);
    return it == extendIndex.end() ? NONE : it->second;
}

Decl* Analyser::NominalBehind(Decl* d)
{
    // Alias cycles are rejected before anything follows aliases; the bound is for safety.
    for (int i = 0; d != nullptr && i < 256; ++i) {
        auto* alias = NodeAs<TypeAliasDecl>(d);
        if (alias == nullptr) {
            return d;
        }
        Node* target = alias->type ? alias->type->GetTarget().get() : nullptr;
        d = NodeAs<Decl>(target);
    }
    return nullptr;
}

const Generic* Analyser::GenericOf(const Decl& d)
{
    if (d.astKind == ASTKind::FUNC_DECL) {
        const auto& f = static_cast<const FuncDecl&>(d);
        if (f.funcBody && f.funcBody->generic) {
            return f.funcBody->generic.get();
        }
    }
    return d.generic.get();
}

Package* Analyser::FindPackage(const std::string& name)
{
    if (name == pkg.fullPackageName) {
        return &pkg;
    }
    if (ctx.prelude != nullptr && name == ctx.prelude->fullPackageName) {
        return ctx.prelude;
    }
    return ctx.findPackage ? ctx.findPackage(name) : nullptr;
}

void Analyser::EnterScope(TypeScope& scope, Decl& d)
{
    if (const Generic* g = GenericOf(d)) {
        scope.generics.push_back(g);
    }
    switch (d.astKind) {
        case ASTKind::CLASS_DECL:
        case ASTKind::INTERFACE_DECL:
        case ASTKind::STRUCT_DECL:
        case ASTKind::ENUM_DECL: scope.thisDecl = &d; break;
        case ASTKind::EXTEND_DECL: {
            auto& e = static_cast<ExtendDecl&>(d);
            Node* target = e.extendedType ? e.extendedType->GetTarget().get() : nullptr;
            scope.thisDecl = NominalBehind(NodeAs<Decl>(target));
            break;
        }
        default: break;
    }
}

TypeScope Analyser::ScopeOf(Decl& decl)
{
    // Declarations nest only a few levels deep.
    TypeScope scope;
    if (Decl* outer = decl.outerDecl.get()) {
        scope = ScopeOf(*outer);
    } else {
        scope.file = decl.curFile.get();
    }
    EnterScope(scope, decl);
    return scope;
}

TypeScope Analyser::MemberScope(const TypeScope& outerScope, const Decl& outer, Decl& member)
{
    if (member.outerDecl.get() != &outer) {
        return ScopeOf(member);
    }
    TypeScope scope = outerScope;
    EnterScope(scope, member);
    return scope;
}

Decl* Analyser::LookupType(const std::string& name, const TypeScope& scope)
{
    for (std::size_t i = scope.generics.size(); i-- > 0;) {
        for (const auto& p : scope.generics[i]->typeParameters) {
            if (p && p->identifier.Val() == name) {
                return p.get();
            }
        }
    }
    auto firstType = [](const std::vector<Decl*>& found) -> Decl* {
        for (Decl* d : found) {
            if (IsTypeDecl(*d)) {
                return d;
            }
        }
        return nullptr;
    };
    if (Decl* d = firstType(TopLevel(pkg, name))) {
        return d;
    }
    if (scope.file != nullptr) {
        if (auto fit = imports.find(scope.file); fit != imports.end()) {
            if (auto nit = fit->second.named.find(name); nit != fit->second.named.end() && IsTypeDecl(*nit->second)) {
                return nit->second;
            }
            for (Package* p : fit->second.wildcards) {
                if (Decl* d = firstType(TopLevel(*p, name))) {
                    return d;
                }
            }
        }
    }
    if (ctx.prelude != nullptr && ctx.prelude != &pkg) {
        return firstType(TopLevel(*ctx.prelude, name));
    }
    return nullptr;
}

} // namespace Sema
} // namespace Quorvel
