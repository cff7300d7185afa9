// The test harness of qvcompat: hand-made AST nodes (World), hand-built diffs (HandDiff), loaded
// pairs of interface texts (LoadedPair), and the run of a rule function, or of the whole
// registry, in a mode as a list of comparable entries. A rule family's test is a table of
// RuleCase rows (old text, new text, mode, expected entries) given to ExpectRuleCases, a shared
// comparer's a table of ComparerCase rows given to ExpectComparerCases; see docs/qvcompat-rules.md.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/sema/type_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/qvcompat/diff_pairs.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/load/package_loader.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"
#include "tools/qvcompat/rules/decl_pair.h"
#include "tools/qvcompat/rules/rule_infos.h"

namespace QvCompatTest {

// ---- Hand-made nodes ----------------------------------------------------------------------------

inline Quorvel::SrcIdentifier Id(std::string text, bool raw = false)
{
    return Quorvel::SrcIdentifier(std::move(text), {}, {}, raw);
}

// Names a declaration and enables its attributes.
template <typename T>
T* Named(T* decl, const std::string& name, const std::vector<Quorvel::AST::Attribute>& attrs = {})
{
    decl->identifier = Id(name);
    for (Quorvel::AST::Attribute attr : attrs) {
        decl->EnableAttr(attr);
    }
    return decl;
}

// Gives a node its side's tag and its source range (a declaration's identifier sits at its start).
template <typename T>
T& Placed(T& node, int tag, Quorvel::Position begin, Quorvel::Position end)
{
    node.tag = tag;
    node.begin = begin;
    node.end = end;
    if constexpr (std::is_base_of_v<Quorvel::AST::Decl, T>) {
        node.identifier = Quorvel::SrcIdentifier(node.identifier.Val(), begin, begin, node.identifier.isRaw);
    }
    return node;
}

// A type node standing for a semantic type.
inline Quorvel::OwnedPtr<Quorvel::AST::Type> TypeNode(Quorvel::AST::Ty* ty, const std::string& text)
{
    auto node = std::make_unique<Quorvel::AST::RefType>();
    node->ref = Id(text);
    node->ty = ty;
    return Quorvel::OwnedPtr<Quorvel::AST::Type>(node.release());
}

// A parameter for a parameter list to own.
inline Quorvel::OwnedPtr<Quorvel::AST::FuncParam> Param(std::string name, bool named = false, bool withDefault = false,
                                                        bool member = false)
{
    auto param = Quorvel::MakeOwned<Quorvel::AST::FuncParam>();
    param->identifier = Id(std::move(name));
    param->isNamedParam = named;
    param->isMemberParam = member;
    if (withDefault) {
        param->assignment = Quorvel::MakeOwned<Quorvel::AST::LitConstExpr>();
    }
    return param;
}

// Expressions for a parent to own.
inline Quorvel::AST::Expr* Literal(const std::string& text)
{
    auto* lit = new Quorvel::AST::LitConstExpr();
    lit->stringValue = text;
    lit->rawString = text;
    return lit;
}

inline Quorvel::AST::Expr* Ref(const std::string& name)
{
    auto* ref = new Quorvel::AST::RefExpr();
    ref->ref.identifier = Id(name);
    return ref;
}

inline Quorvel::AST::Expr* Call(const std::string& callee)
{
    auto* call = new Quorvel::AST::CallExpr();
    call->baseFunc = Quorvel::OwnedPtr<Quorvel::AST::Expr>(Ref(callee));
    return call;
}

// The hand-made nodes of one side, kept for the test's length, with the side's type manager.
class World {
public:
    // Any node, default-made.
    template <typename T>
    T& Make()
    {
        auto* node = new T();
        nodes.emplace_back(node);
        return *node;
    }
    // A declaration with a name and attributes.
    template <typename T>
    T& Declare(const std::string& name, const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        return *Named(&Make<T>(), name, attrs);
    }

    // `type name = aliased`; generic parameters come from GenericParam.
    Quorvel::AST::TypeAliasDecl& Alias(const std::string& name, Quorvel::AST::Ty* aliased)
    {
        auto& alias = Declare<Quorvel::AST::TypeAliasDecl>(name);
        alias.type = TypeNode(aliased, "aliased");
        return alias;
    }
    Quorvel::AST::TypeAliasTy* AliasTy(Quorvel::AST::TypeAliasDecl& alias, std::vector<Quorvel::AST::Ty*> args = {})
    {
        return manager.GetTypeAliasTy(alias, args);
    }
    // A generic parameter of `owner` (added to its generic part).
    Quorvel::AST::GenericsTy* GenericParam(Quorvel::AST::Decl& owner, const std::string& name)
    {
        if (!owner.generic) {
            owner.generic = Quorvel::OwnedPtr<Quorvel::AST::Generic>(new Quorvel::AST::Generic());
        }
        auto* param = Named(new Quorvel::AST::GenericParamDecl(), name);
        param->outerDecl = &owner;
        owner.generic->typeParameters.emplace_back(param);
        Quorvel::AST::GenericsTy* ty = manager.GetGenericsTy(*param);
        param->ty = ty;
        return ty;
    }

    // `func name(params...)`, one parameter list (of parameters named p) per entry of `lists`.
    Quorvel::AST::FuncDecl& Func(const std::string& name, std::vector<std::vector<Quorvel::AST::Ty*>> lists,
                                 const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        auto& func = Declare<Quorvel::AST::FuncDecl>(name, attrs);
        func.funcBody = Quorvel::OwnedPtr<Quorvel::AST::FuncBody>(new Quorvel::AST::FuncBody());
        for (const auto& list : lists) {
            auto* params = new Quorvel::AST::FuncParamList();
            for (Quorvel::AST::Ty* ty : list) {
                auto* param = Named(new Quorvel::AST::FuncParam(), "p");
                param->ty = ty;
                params->params.emplace_back(param);
            }
            func.funcBody->paramLists.emplace_back(params);
        }
        return func;
    }
    // A member function with one list of unnamed parameters, for the caller's body to own.
    static Quorvel::AST::FuncDecl* MemberFunc(const std::string& name, std::vector<Quorvel::AST::Ty*> params,
                                              const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        auto* func = Named(new Quorvel::AST::FuncDecl(), name, attrs);
        func->funcBody = Quorvel::OwnedPtr<Quorvel::AST::FuncBody>(new Quorvel::AST::FuncBody());
        auto* list = new Quorvel::AST::FuncParamList();
        for (Quorvel::AST::Ty* ty : params) {
            auto* param = new Quorvel::AST::FuncParam();
            param->ty = ty;
            list->params.emplace_back(param);
        }
        func->funcBody->paramLists.emplace_back(list);
        return func;
    }

    // A class-like declaration with an empty body.
    template <typename DeclT>
    DeclT& TypeDecl(const std::string& name, const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        auto& decl = Declare<DeclT>(name, attrs);
        using BodyT = std::remove_reference_t<decltype(*decl.body)>;
        decl.body = Quorvel::OwnedPtr<BodyT>(new BodyT());
        return decl;
    }
    // A class-like declaration with these members and its own type.
    template <typename DeclT>
    DeclT& Bodied(const std::string& name, std::vector<Quorvel::AST::Decl*> members,
                  const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        auto& decl = TypeDecl<DeclT>(name, attrs);
        for (Quorvel::AST::Decl* member : members) {
            decl.body->decls.emplace_back(member);
        }
        decl.ty = manager.GetDeclaredTy(decl);
        return decl;
    }
    Quorvel::AST::InterfaceDecl& Interface(const std::string& name, std::vector<Quorvel::AST::Decl*> members,
                                           const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        return Bodied<Quorvel::AST::InterfaceDecl>(name, std::move(members), attrs);
    }
    Quorvel::AST::ClassDecl& Class(const std::string& name, std::vector<Quorvel::AST::Decl*> members,
                                   const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        return Bodied<Quorvel::AST::ClassDecl>(name, std::move(members), attrs);
    }
    // `sub <: super`.
    static void Inherit(Quorvel::AST::InheritableDecl& sub, Quorvel::AST::Decl& super)
    {
        sub.inheritedTypes.push_back(TypeNode(super.ty.get(), super.identifier.Val()));
    }

    Quorvel::AST::VarDecl& Var(const std::string& name, Quorvel::AST::Ty* ty, Quorvel::AST::Expr* initializer = nullptr,
                               const std::vector<Quorvel::AST::Attribute>& attrs = {})
    {
        auto& var = Declare<Quorvel::AST::VarDecl>(name, attrs);
        var.ty = ty;
        var.initializer = Quorvel::OwnedPtr<Quorvel::AST::Expr>(initializer);
        return var;
    }

    Quorvel::TypeManager manager;

private:
    std::vector<std::unique_ptr<Quorvel::AST::Node>> nodes;
};

// ---- Modes and entries --------------------------------------------------------------------------

// The run's modes: both (no flag), --api, --abi.
enum class Mode { BOTH, API, ABI };

inline bool RunsApi(Mode mode)
{
    return mode != Mode::ABI;
}
inline bool RunsAbi(Mode mode)
{
    return mode != Mode::API;
}

inline const char* RuleName(RuleId id)
{
    switch (id) {
#define QV_RULE_CASE(Name, number, flags, message) \
    case RuleId::Name: return #Name;
        QV_RULES(QV_RULE_CASE)
#undef QV_RULE_CASE
    }
    return "?";
}

// One report entry as the tests compare it: the rule and its nodes as "old:name" / "new:name"
// (a node that is not a declaration: "old:?").
struct Entry {
    RuleId rule;
    std::vector<std::string> nodes;
    bool operator==(const Entry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    out << RuleName(entry.rule) << " (" << RuleNumber(entry.rule) << ") [";
    for (const auto& node : entry.nodes) {
        out << " " << node;
    }
    return out << " ]";
}

// The logger's entries in report order.
inline std::vector<Entry> EntriesOf(const Logger& logger, int oldTag)
{
    std::vector<Entry> entries;
    for (const auto& report : logger.GetReports()) {
        Entry entry{RuleId{report.ruleId}, {}};
        for (const auto& node : report.decls) {
            const auto* decl = dynamic_cast<const Quorvel::AST::Decl*>(node.get());
            entry.nodes.push_back((node->tag == oldTag ? "old:" : "new:") + (decl ? decl->identifier.Val() : "?"));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Runs one rule function over `diff` in `mode`: its entries; `result` gets what it returned,
// which must be false exactly when it recorded an entry.
inline std::vector<Entry> RunRule(RuleFunction rule, const Diff& diff, Mode mode, bool* result = nullptr)
{
    Dsl dsl(diff.oldTypeManager, diff.newTypeManager, RunsApi(mode), RunsAbi(mode));
    Logger logger(RunsApi(mode), RunsAbi(mode));
    Checker self(rule, 100, {});
    const bool passed = rule(dsl, diff, logger, self);
    std::vector<Entry> entries = EntriesOf(logger, diff.oldPackageTag);
    EXPECT_EQ(passed, entries.empty()) << "the result is false exactly when an entry was recorded";
    if (result != nullptr) {
        *result = passed;
    }
    return entries;
}

// Runs the whole registry (CreateCheckers, RunCheckers) over `diff` in `mode`: its entries.
inline std::vector<Entry> RunRegistry(const Diff& diff, Mode mode)
{
    Dsl dsl(diff.oldTypeManager, diff.newTypeManager, RunsApi(mode), RunsAbi(mode));
    Logger logger(RunsApi(mode), RunsAbi(mode));
    std::vector<Checker> registry = CreateCheckers();
    RunCheckers(registry, dsl, diff, logger);
    return EntriesOf(logger, diff.oldPackageTag);
}

// ---- Hand-built diffs ---------------------------------------------------------------------------

// Two packages named lib and a diff whose sets the test fills by hand.
class HandDiff {
public:
    static constexpr int OLD_TAG = 1;
    static constexpr int NEW_TAG = 2;

    HandDiff()
    {
        oldPackage.fullPackageName = "lib";
        newPackage.fullPackageName = "lib";
        oldPackage.tag = OLD_TAG;
        newPackage.tag = NEW_TAG;
    }

    // A declaration of the old side; `visible` puts it into the old visible set.
    template <typename T>
    T& Old(const std::string& name, const std::vector<Quorvel::AST::Attribute>& attrs, bool visible)
    {
        return Side<T>(oldSide, name, attrs, visible, OLD_TAG);
    }
    template <typename T>
    T& New(const std::string& name, const std::vector<Quorvel::AST::Attribute>& attrs, bool visible)
    {
        return Side<T>(newSide, name, attrs, visible, NEW_TAG);
    }

    void Deleted(Quorvel::AST::Decl& decl) { diff.deletedDecls.insert(&decl); }
    void Added(Quorvel::AST::Decl& decl) { diff.addedDecls.insert(&decl); }
    void Modified(Quorvel::AST::Decl& oldDecl, Quorvel::AST::Decl& newDecl)
    {
        diff.modifiedDecls[&oldDecl] = &newDecl;
        diff.modifiedDeclKeys.insert(&oldDecl);
    }

    // Runs one rule function in a mode; `lastResult` holds what it returned.
    std::vector<Entry> Run(RuleFunction rule, Mode mode = Mode::BOTH) { return RunRule(rule, diff, mode, &lastResult); }

    // Two nodes in the order of the diff's sets (pointer order).
    template <typename T>
    static std::pair<T*, T*> InSetOrder(T& a, T& b)
    {
        return std::less<Quorvel::AST::Decl*>{}(&a, &b) ? std::pair<T*, T*>{&a, &b} : std::pair<T*, T*>{&b, &a};
    }

    World oldSide;
    World newSide;
    Quorvel::AST::Package oldPackage;
    Quorvel::AST::Package newPackage;
    Diff diff{&oldPackage, &newPackage, &oldSide.manager, &newSide.manager, OLD_TAG};
    bool lastResult = false;

private:
    template <typename T>
    T& Side(World& world, const std::string& name, const std::vector<Quorvel::AST::Attribute>& attrs, bool visible,
            int tag)
    {
        T& decl = world.Declare<T>(name, attrs);
        decl.tag = tag;
        if (visible) {
            (tag == OLD_TAG ? diff.oldVisibleDecls : diff.newVisibleDecls).insert(&decl);
        }
        return decl;
    }
};

// ---- Loaded pairs -------------------------------------------------------------------------------

// Two interface texts loaded through PackageLoaders and diffed.
class LoadedPair {
public:
    // Changes made to the loaded packages before the diff is built (for what no interface text
    // gives, such as two members of one name with different keys).
    using Edit = std::function<void(Quorvel::AST::Package& oldPackage, Quorvel::AST::Package& newPackage)>;

    // `dependencies` are further interface files (name, text) in the import path of both loads.
    LoadedPair(const std::string& oldText, const std::string& newText,
               const std::vector<std::pair<std::string, std::string>>& dependencies = {}, const Edit& beforeDiff = {})
    {
        const std::string oldPath = dir.Write("old.qvo", oldText);
        const std::string newPath = dir.Write("new.qvo", newText);
        for (const auto& [name, text] : dependencies) {
            dir.Write(name, text);
        }
        oldLoader.Init(oldPath, "", {}, {dir.path.string()});
        loaded = oldLoader.Load();
        newLoader.Init(newPath, "", {}, {dir.path.string()});
        loaded = newLoader.Load() && loaded;
        if (loaded && beforeDiff) {
            beforeDiff(*oldLoader.GetPackage(), *newLoader.GetPackage());
        }
        if (loaded) {
            diff = std::make_unique<Diff>(oldLoader.GetPackage(), newLoader.GetPackage(), oldLoader.GetTypeManager(),
                                          newLoader.GetTypeManager(), oldLoader.GetPackage()->tag);
            diff->Build();
        }
    }
    explicit LoadedPair(const TextPair& texts) : LoadedPair(texts.oldText, texts.newText, texts.dependencies) {}
    ~LoadedPair()
    {
        diff.reset();
        newLoader.Release();
        oldLoader.Release();
    }
    LoadedPair(const LoadedPair&) = delete;
    LoadedPair& operator=(const LoadedPair&) = delete;

    // The top-level declaration of a side by its raw name (the first in file order), else null.
    Quorvel::Ptr<Quorvel::AST::Decl> Find(bool oldSide, const std::string& name)
    {
        auto package = oldSide ? oldLoader.GetPackage() : newLoader.GetPackage();
        for (const auto& file : package->files) {
            for (const auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& decl : *list) {
                    if (decl->identifier.GetRawText() == name) {
                        return decl.get();
                    }
                }
            }
        }
        return nullptr;
    }

    // The first member of a top-level declaration (Find) with this raw name, else null.
    static Quorvel::Ptr<Quorvel::AST::Decl> FindMember(Quorvel::AST::Package& package, const std::string& owner,
                                                       const std::string& member)
    {
        for (const auto& file : package.files) {
            for (const auto& decl : file->decls) {
                if (decl->identifier.GetRawText() != owner) {
                    continue;
                }
                for (const auto& candidate : decl->GetMemberDeclPtrs()) {
                    if (candidate->identifier.GetRawText() == member) {
                        return candidate;
                    }
                }
            }
        }
        return nullptr;
    }

    // One line per declaration, sorted: DescribeDecl.
    static std::string Lines(const DeclSet& decls)
    {
        std::vector<std::string> lines;
        for (const auto& decl : decls) {
            lines.push_back(DescribeDecl(decl));
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        return text;
    }
    static DeclSet Keys(const DeclMap& map)
    {
        DeclSet keys;
        for (const auto& entry : map) {
            keys.insert(entry.first);
        }
        return keys;
    }
    std::string Visible(bool oldSide) const
    {
        const auto& set = oldSide ? diff->oldVisibleDecls : diff->newVisibleDecls;
        return Lines(DeclSet(set.begin(), set.end()));
    }

    QvTest::TempDir dir;
    PackageLoader oldLoader;
    PackageLoader newLoader;
    bool loaded = false;
    std::unique_ptr<Diff> diff;
};

// An edit giving the new package's member `owner.member` a key of its own, so that it stands as
// added and its old namesake as deleted (members of one name share a key in the front end's
// mangling unless they are functions with other parameter types).
inline LoadedPair::Edit RekeyNewMember(const std::string& owner, const std::string& member)
{
    return [owner, member](Quorvel::AST::Package&, Quorvel::AST::Package& newPackage) {
        Quorvel::Ptr<Quorvel::AST::Decl> decl = LoadedPair::FindMember(newPackage, owner, member);
        ASSERT_TRUE(decl);
        decl->mangledName = "rekeyed:" + member;
    };
}

// ---- Family tables ------------------------------------------------------------------------------

// One row of a rule family's table: what happens, the two interface texts, the mode of the run
// and the entries it must give, in report order.
struct RuleCase {
    const char* what;
    std::string oldText;
    std::string newText;
    Mode mode;
    std::vector<Entry> expected;
    // Changes to the loaded packages before the diff is built; none when empty.
    LoadedPair::Edit beforeDiff = {};
};

// Runs `rule` (null: the whole registry) on the loaded pair of every row, in the row's mode.
inline void ExpectRuleCases(RuleFunction rule, const std::vector<RuleCase>& cases)
{
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedPair pair(c.oldText, c.newText, {}, c.beforeDiff);
        ASSERT_TRUE(pair.loaded);
        const std::vector<Entry> entries = rule != nullptr ? RunRule(rule, *pair.diff, c.mode)
                                                           : RunRegistry(*pair.diff, c.mode);
        EXPECT_EQ(entries, c.expected);
    }
}

// ---- Comparer tables ----------------------------------------------------------------------------

// A shared comparer as the tables call it (the void ones answer false). The pair it gets carries
// the loaded pair's diff.
using Comparer = std::function<bool(Dsl&, Logger&, const Checker&, bool&, const DeclPair&)>;

// One row of a comparer's table: the declarations compared, by path, in the two texts.
struct ComparerCase {
    const char* what;
    std::string oldText;
    std::string newText;
    // The compared declaration: a top-level name, or "Type.member" (the first member or enum
    // constructor of that name).
    std::string oldPath;
    // The new one's path when it differs from the old one's.
    std::string newPath;
    Mode mode;
    std::vector<Entry> expected;
    // What the comparer answers (CheckParamOrder: a reorder was found).
    bool answer = false;
};

// The declaration of a side at `path` (ComparerCase::oldPath), else null.
inline Quorvel::Ptr<Quorvel::AST::Decl> FindByPath(LoadedPair& pair, bool oldSide, const std::string& path)
{
    const auto dot = path.find('.');
    Quorvel::Ptr<Quorvel::AST::Decl> decl = pair.Find(oldSide, path.substr(0, dot));
    if (dot == std::string::npos || !decl) {
        return decl;
    }
    std::vector<Quorvel::Ptr<Quorvel::AST::Decl>> members = decl->GetMemberDeclPtrs();
    if (const auto* enumDecl = dynamic_cast<const Quorvel::AST::EnumDecl*>(decl.get()); enumDecl != nullptr) {
        members.insert(members.begin(), enumDecl->constructors.begin(), enumDecl->constructors.end());
    }
    for (const Quorvel::Ptr<Quorvel::AST::Decl>& member : members) {
        if (member->identifier.GetRawText() == path.substr(dot + 1)) {
            return member;
        }
    }
    return nullptr;
}

// Runs the comparer on every row twice, with the caller's flag true and false: the entries, the
// answer, and the flag cleared exactly when an entry was recorded (never set).
inline void ExpectComparerCases(const Comparer& comparer, const std::vector<ComparerCase>& cases)
{
    for (const ComparerCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedPair pair(c.oldText, c.newText);
        ASSERT_TRUE(pair.loaded);
        const DeclPair decls{FindByPath(pair, true, c.oldPath),
                             FindByPath(pair, false, c.newPath.empty() ? c.oldPath : c.newPath), pair.diff.get()};
        ASSERT_TRUE(decls.oldDecl && decls.newDecl);
        for (bool flagBefore : {true, false}) {
            Dsl dsl(pair.diff->oldTypeManager, pair.diff->newTypeManager, RunsApi(c.mode), RunsAbi(c.mode));
            Logger logger(RunsApi(c.mode), RunsAbi(c.mode));
            const Checker self(RuleFunction{nullptr}, 100, {});
            bool flag = flagBefore;
            const bool answer = comparer(dsl, logger, self, flag, decls);
            const std::vector<Entry> entries = EntriesOf(logger, pair.diff->oldPackageTag);
            EXPECT_EQ(entries, c.expected);
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(flag, flagBefore && entries.empty());
        }
    }
}

} // namespace QvCompatTest
