// The state of one package's analysis, shared by its steps (one unit per step).
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/mangle/base_mangler.h"
#include "quorvel/sema/sema.h"
#include "quorvel/sema/type_manager.h"

namespace Quorvel::Sema {

// A cast of a declaration to one of its classes by the node kind, which names the class;
// spares the type-information walk of a failing dynamic_cast on every declaration.
template <typename T>
T* DeclAs(AST::Node* d)
{
    return AST::NodeAs<T>(d);
}

// The names one file sees besides its own package's: named imports and wildcard packages.
struct FileImports {
    std::unordered_map<std::string, AST::Decl*> named;
    std::vector<AST::Package*> wildcards;
};

struct TopDecl {
    AST::File* file;
    AST::Decl* decl;
};

// One range of top-level declarations walked on an analysis thread: what it reports, kept to be
// reported after the walk in declaration order, and what its walk keeps of its own.
struct TopRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    // The top-level declaration being walked.
    std::size_t at = 0;
    std::vector<std::pair<Position, std::string>> errors;
    std::string idScratch;
    TypeManager::LocalCaches types;
    // AssignTypes: the variables declared without a type whose type the expressions give, with
    // the index of their top-level declaration.
    std::vector<std::pair<AST::Decl*, std::size_t>> untyped;
    // ResolveExpressions: the range read a variable of `untyped` that an earlier range types, so
    // it is walked again once the earlier ranges are done.
    bool again = false;
    // What ended the range's walk early.
    std::exception_ptr thrown;
};

// The generic parts in scope, innermost last. Declarations nest a few levels deep, so the first
// few are held in place and copying a scope (once per member) allocates nothing.
class ScopeGenerics {
public:
    void push_back(const AST::Generic* g)
    {
        if (count < IN_PLACE) {
            inPlace[count] = g;
        } else {
            more.push_back(g);
        }
        ++count;
    }
    std::size_t size() const { return count; }
    const AST::Generic* operator[](std::size_t i) const { return i < IN_PLACE ? inPlace[i] : more[i - IN_PLACE]; }

private:
    static constexpr std::size_t IN_PLACE = 4;
    std::array<const AST::Generic*, IN_PLACE> inPlace{};
    std::vector<const AST::Generic*> more;
    std::size_t count = 0;
};

// Where a type name is looked up: the generic parts in scope, the file, and the nominal
// declaration `This` stands for.
struct TypeScope {
    ScopeGenerics generics;
    const AST::File* file = nullptr;
    AST::Decl* thisDecl = nullptr;
};

class Analyser {
public:
    Analyser(AST::Package& pkg, SemaContext& ctx) : pkg(pkg), ctx(ctx) {}

    bool Run();

    void Error(const AST::Node& at, const std::string& message);
    void Error(const Position& at, const std::string& message);

    // Top-level declarations of a package by name (extends excluded), in source order.
    const std::vector<AST::Decl*>& TopLevel(const AST::Package& p, const std::string& name);
    // This package's extends of a declaration (aliases followed), in source order.
    const std::vector<AST::ExtendDecl*>& ExtendsOf(const AST::Decl& d);
    // The top-level declaration of that name in the built-in package; null when there is none.
    AST::Decl* PreludeDecl(AST::Package* prelude, const std::string& name);
    // Follows aliases to the declaration they finally name; null for anything else.
    static AST::Decl* NominalBehind(AST::Decl* d);
    // The generic part of a declaration (a function's lives in its body).
    static const AST::Generic* GenericOf(const AST::Decl& d);

    // Steps (each in its own unit).
    // Generic parameters name the declaration that introduces them as their outer declaration,
    // and the attributes the language implies are added (one walk, the steps are independent).
    void LinkGenericsAndAddImplicitAttributes();
    static void AddImplicitAttributes(AST::Decl& topLevel);
    void BuildImports();
    void ResolveTypes();
    void CheckCycles();
    void CheckExtendMembers();
    // Also fills the identification texts: they read only what ResolveTypes left, and the walk
    // is the same.
    void AssignTypes();
    void ResolveExpressions();
    void CompleteTypes();

    // Type lookup, shared by the type and expression steps.
    AST::Decl* LookupType(const std::string& name, const TypeScope& scope);
    void ResolveTypeNode(AST::Type& type, const TypeScope& scope);
    // The type nodes of a declaration and of everything nested in it.
    void ResolveDeclTypes(AST::Decl& decl, const TypeScope& scope);
    AST::Ty* TyOfType(AST::Type* type, const TypeScope& scope);
    TypeScope ScopeOf(AST::Decl& decl);
    // The scope of a declaration nested in `outer`, whose scope is `outerScope` (the same as
    // ScopeOf(member), built from the outer one).
    TypeScope MemberScope(const TypeScope& outerScope, const AST::Decl& outer, AST::Decl& member);
    // The types of a declaration and everything nested in it, and their identification texts;
    // `inExtend` tells that the top-level declaration is an extend, `outerChain` is the mangled
    // chain of the declaration `decl` is nested in (null for a top-level one).
    void AssignDeclTy(AST::Decl& decl, const TypeScope& scope, bool inExtend, const BaseMangler::Chain* outerChain);
    // Fills the identification texts of `decl` and describes its mangled chain in `own`.
    void FillIdentification(AST::Decl& decl, bool inExtend, const BaseMangler::Chain* outerChain,
                            BaseMangler::Chain& own);
    // The references in the bodies and initializers of a declaration and everything nested in it.
    void ResolveDeclExprs(AST::Decl& decl, const TypeScope& scope);
    // The type of an initializer as far as it is known (literals, and what resolution gave).
    AST::Ty* InferredTy(AST::Expr* expr);
    AST::Package* FindPackage(const std::string& name);
    // The type of the declaration a reference targets (null for none), as the walk in turn would
    // read it at this point.
    AST::Ty* TargetTy(AST::Decl* target);

    // Calls f(file, decl) for every top-level declaration in order, or for a package large enough
    // over ranges of them on the analysis threads; the ranges' diagnostics are reported after,
    // range by range.
    template <typename F>
    void ForEachTopLevelOnThreads(F&& f)
    {
        if (!OnThreads()) {
            for (const TopDecl& t : tops) {
                f(*t.file, *t.decl);
            }
            return;
        }
        WalkRanges([&](TopRange& r) {
            for (r.at = r.begin; r.at < r.end; ++r.at) {
                f(*tops[r.at].file, *tops[r.at].decl);
            }
        });
    }
    bool OnThreads() const { return ctx.threads > 1 && tops.size() >= ctx.threadsFrom && tops.size() > 1; }
    // Cuts the top-level declarations into ranges, walks them on the threads, then reports what
    // they found in range order.
    void WalkRanges(const std::function<void(TopRange&)>& walk);
    // Reports a range's diagnostics.
    void Report(TopRange& r);

    template <typename F>
    void ForEachTopLevel(F&& f)
    {
        for (const auto& file : pkg.files) {
            if (!file) {
                continue;
            }
            for (auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& d : *list) {
                    if (d) {
                        f(*file, *d);
                    }
                }
            }
        }
    }

    AST::Package& pkg;
    SemaContext& ctx;
    bool ok = true;
    BaseMangler mangler;
    // FillIdentification's buffer.
    std::string idScratch;
    // The top-level declarations in order (files, then each file's declarations and extra ones).
    std::vector<TopDecl> tops;
    // The ranges of the step being walked on threads.
    std::vector<TopRange> ranges;
    // The range the current thread walks; null outside WalkRanges.
    static thread_local TopRange* range;
    // AssignTypes' `untyped` of every range, by declaration.
    std::unordered_map<AST::Decl*, std::size_t> untypedAt;
    // True while ranges that read an earlier range's untyped variable are walked again.
    bool walkingAgain = false;
    std::unordered_map<const AST::File*, FileImports> imports;
    // The aliases CheckCycles met, each after the aliases its aliased type names (so typing them
    // in this order gives every alias a type before a type argument names it).
    std::vector<AST::Decl*> aliasesInOrder;

private:
    using NameIndex = std::unordered_map<std::string_view, std::vector<AST::Decl*>>;
    // Builds the indexes the threads read before any starts: this package's, the built-in one's
    // and those of the packages imported whole by name, and the extend index once the type names
    // are resolved.
    void BuildIndexes();
    void BuildExtendIndex();
    const NameIndex& IndexOf(const AST::Package& p);

    // Adds what a declaration brings to the scope of what it holds.
    static void EnterScope(TypeScope& scope, AST::Decl& d);

    // Keyed by views of the declarations' names, which the analysis leaves unchanged.
    std::unordered_map<const AST::Package*, NameIndex> topLevelIndex;
    // Indexes built before the threads start, read without a lock; any other package's is built
    // under `indexLock` while the threads run.
    std::vector<std::pair<const AST::Package*, const NameIndex*>> builtIndexes;
    std::mutex indexLock;
    bool threadsRunning = false;
    std::unordered_map<const AST::Decl*, std::vector<AST::ExtendDecl*>> extendIndex;
    bool extendIndexBuilt = false;
};

// Calls f(member) for every non-null member of a declaration in declaration order (what
// GetMemberDeclPtrs gives), enum constructors first; chosen by the node kind, without a list copy.
template <typename F>
void ForEachMember(AST::Decl& d, F&& f)
{
    using AST::ASTKind;
    auto each = [&f](const std::vector<OwnedPtr<AST::Decl>>& list) {
        // The members present when the walk starts, as a copied list would give them.
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (AST::Decl* m = list[i].get()) {
                f(*m);
            }
        }
    };
    auto bodied = [&](auto& decl) {
        if (decl.body) {
            each(decl.body->decls);
        }
    };
    switch (d.astKind) {
        case ASTKind::CLASS_DECL: bodied(static_cast<AST::ClassDecl&>(d)); return;
        case ASTKind::INTERFACE_DECL: bodied(static_cast<AST::InterfaceDecl&>(d)); return;
        case ASTKind::STRUCT_DECL: bodied(static_cast<AST::StructDecl&>(d)); return;
        case ASTKind::ENUM_DECL: {
            auto& e = static_cast<AST::EnumDecl&>(d);
            each(e.constructors);
            each(e.members);
            return;
        }
        case ASTKind::EXTEND_DECL: each(static_cast<AST::ExtendDecl&>(d).members); return;
        default:
            for (const auto& m : d.GetMemberDeclPtrs()) {
                if (m) {
                    f(*m);
                }
            }
            return;
    }
}

} // namespace Quorvel::Sema
