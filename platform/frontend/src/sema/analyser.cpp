// The order of the analysis steps, and the lookups they share.
#include "analyser.h"

#include <algorithm>
#include <exception>

#include "quorvel/basic/work_threads.h"

namespace Quorvel {

std::size_t AnalysisThreads(std::size_t setting)
{
    if (setting != 0) {
        return setting;
    }
    // Two of the cores for the rest of the run; the others shared by the two packages of a
    // comparison, analysed at the same time.
    constexpr std::size_t MOST = 8;
    const std::size_t cores = UsableCores();
    return std::clamp<std::size_t>(cores > 2 ? (cores - 2) / 2 : 1, 1, MOST);
}

bool AnalysePackage(AST::Package& pkg, SemaContext& ctx)
{
    Sema::Analyser analyser(pkg, ctx);
    return analyser.Run();
}

namespace Sema {

using namespace AST;

namespace {

// Also gives each generic parameter its type now, so that a declaration's type applied to its
// own parameters is the same wherever it is asked for (`This` in an extend written before the
// extended declaration included).
void LinkGenerics(Decl& d, TypeManager& types)
{
    if (const Generic* g = Analyser::GenericOf(d)) {
        for (const auto& p : g->typeParameters) {
            if (p) {
                p->outerDecl = &d;
                p->ty = types.GetGenericsTy(*p);
            }
        }
    }
    ForEachMember(d, [&types](Decl& m) { LinkGenerics(m, types); });
}

// Sized so that a range is long enough to outweigh its start, and there are a few per thread for
// the threads that finish first.
constexpr std::size_t RANGES_PER_THREAD = 4;

} // namespace

thread_local TopRange* Analyser::range = nullptr;

void Analyser::LinkGenericsAndAddImplicitAttributes()
{
    ForEachTopLevelOnThreads([this](File&, Decl& d) {
        LinkGenerics(d, ctx.types);
        AddImplicitAttributes(d);
    });
}

bool Analyser::Run()
{
    ForEachTopLevel([this](File& file, Decl& d) { tops.push_back({&file, &d}); });
    LinkGenericsAndAddImplicitAttributes();
    BuildImports();
    if (!ok) {
        return false;
    }
    BuildIndexes();
    ResolveTypes();
    if (!ok) {
        return false;
    }
    BuildExtendIndex();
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
    if (range != nullptr) {
        range->errors.emplace_back(at, message);
        return;
    }
    ctx.diag.Error(at, message);
    ok = false;
}

void Analyser::Report(TopRange& r)
{
    for (const auto& [at, message] : r.errors) {
        ctx.diag.Error(at, message);
        ok = false;
    }
    r.errors.clear();
}

void Analyser::WalkRanges(const std::function<void(TopRange&)>& walk)
{
    const std::size_t threads = ctx.threads;
    const std::size_t count = std::min(tops.size(), threads * RANGES_PER_THREAD);
    ranges.assign(count, TopRange{});
    for (std::size_t i = 0; i < count; ++i) {
        ranges[i].begin = tops.size() * i / count;
        ranges[i].end = tops.size() * (i + 1) / count;
    }
    // Each range keeps what stopped it, so that what it and the ranges before it reported comes
    // out before the exception, as in turn.
    auto walkOne = [&](TopRange& r) {
        range = &r;
        try {
            walk(r);
        } catch (...) {
            r.thrown = std::current_exception();
        }
        range = nullptr;
    };
    ctx.types.SetConcurrent(true);
    threadsRunning = true;
    try {
        // Ranges taken in order as threads come free.
        ForEachOnThreads(count, threads, [&](std::size_t i) {
            TypeManager::SetLocalCaches(&ranges[i].types);
            walkOne(ranges[i]);
            TypeManager::SetLocalCaches(nullptr);
        });
    } catch (...) {
        threadsRunning = false;
        ctx.types.SetConcurrent(false);
        throw;
    }
    threadsRunning = false;
    ctx.types.SetConcurrent(false);
    // Ranges that read what an earlier range had still to write are walked again in turn once the
    // earlier ones are done: each then reads what the walk in turn reads.
    walkingAgain = true;
    for (TopRange& r : ranges) {
        if (r.again) {
            for (const auto& [decl, at] : untypedAt) {
                if (at >= r.begin && at < r.end) {
                    decl->ty = nullptr;
                }
            }
            r.errors.clear();
            r.thrown = nullptr;
            walkOne(r);
        }
        Report(r);
        if (r.thrown) {
            walkingAgain = false;
            std::rethrow_exception(r.thrown);
        }
    }
    walkingAgain = false;
}

void Analyser::BuildIndexes()
{
    std::vector<const Package*> packages{&pkg};
    if (ctx.prelude != nullptr) {
        packages.push_back(ctx.prelude);
    }
    for (const auto& [file, fi] : imports) {
        packages.insert(packages.end(), fi.wildcards.begin(), fi.wildcards.end());
    }
    for (const Package* p : packages) {
        const NameIndex& index = IndexOf(*p);
        if (std::none_of(builtIndexes.begin(), builtIndexes.end(), [p](const auto& b) { return b.first == p; })) {
            builtIndexes.emplace_back(p, &index);
        }
    }
}

const std::vector<Decl*>& Analyser::TopLevel(const Package& p, const std::string& name)
{
    static const std::vector<Decl*> NONE;
    const NameIndex* index = nullptr;
    for (const auto& [built, i] : builtIndexes) {
        if (built == &p) {
            index = i;
            break;
        }
    }
    if (index == nullptr) {
        std::unique_lock<std::mutex> held(indexLock, std::defer_lock);
        if (threadsRunning) {
            held.lock();
        }
        // Entries of the map stay where they are as it grows, so the index outlives the lock.
        index = &IndexOf(p);
    }
    auto found = index->find(name);
    return found == index->end() ? NONE : found->second;
}

const Analyser::NameIndex& Analyser::IndexOf(const Package& p)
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
    return it->second;
}

void Analyser::BuildExtendIndex()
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
}

const std::vector<ExtendDecl*>& Analyser::ExtendsOf(const Decl& d)
{
    BuildExtendIndex();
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

Ty* Analyser::TargetTy(Decl* target)
{
    if (target == nullptr) {
        return nullptr;
    }
    if (range != nullptr && !untypedAt.empty()) {
        if (auto it = untypedAt.find(target); it != untypedAt.end()) {
            // A later range's variable has no type yet in the walk in turn; an earlier range's
            // has one only once that range is done.
            if (it->second >= range->end) {
                return nullptr;
            }
            if (it->second < range->begin && !walkingAgain) {
                range->again = true;
                return nullptr;
            }
        }
    }
    return target->ty.get();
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
