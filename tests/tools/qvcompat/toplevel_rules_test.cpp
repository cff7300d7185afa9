// The top-level declaration rules and the package rule over hand-made diffs: pairing, the mode
// gates, the order of the entries and the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/sema/type_manager.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"
#include "tools/qvcompat/rules/toplevel_rules.h"

namespace {

using Quorvel::Position;
using Quorvel::Ptr;
using Quorvel::SrcIdentifier;
using namespace Quorvel::AST;

constexpr int OLD_TAG = 1;
constexpr int NEW_TAG = 2;

enum class Mode { BOTH, API, ABI };

// One entry as the tests compare it: the rule and the nodes, by name and side.
struct Entry {
    std::uint64_t rule;
    std::vector<std::string> nodes;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    out << entry.rule << " [";
    for (const auto& node : entry.nodes) {
        out << " " << node;
    }
    return out << " ]";
}

class RuleBench {
public:
    RuleBench()
    {
        oldPackage.fullPackageName = "lib";
        newPackage.fullPackageName = "lib";
        oldPackage.tag = OLD_TAG;
        newPackage.tag = NEW_TAG;
    }

    // A declaration of the old side; `visible` puts it into the old visible set.
    template <typename T> T& Old(const std::string& name, std::vector<Attribute> attrs, bool visible)
    {
        return Make<T>(name, attrs, visible, OLD_TAG);
    }
    template <typename T> T& New(const std::string& name, std::vector<Attribute> attrs, bool visible)
    {
        return Make<T>(name, attrs, visible, NEW_TAG);
    }

    void Deleted(Decl& decl) { diff.deletedDecls.insert(&decl); }
    void Added(Decl& decl) { diff.addedDecls.insert(&decl); }
    void Modified(Decl& oldDecl, Decl& newDecl)
    {
        diff.modifiedDecls[&oldDecl] = &newDecl;
        diff.modifiedDeclKeys.insert(&oldDecl);
    }

    // Runs one rule function in a mode; the entries it recorded.
    std::vector<Entry> Run(RuleFunction rule, Mode mode = Mode::BOTH)
    {
        const bool api = mode != Mode::ABI;
        const bool abi = mode != Mode::API;
        Dsl dsl(nullptr, nullptr, api, abi);
        Logger logger(api, abi);
        Checker self(rule, 100, {});
        lastResult = rule(dsl, diff, logger, self);
        std::vector<Entry> entries;
        for (const auto& report : logger.GetReports()) {
            Entry entry{report.ruleId, {}};
            for (const auto& node : report.decls) {
                const auto* decl = dynamic_cast<const Decl*>(node.get());
                entry.nodes.push_back((node->tag == OLD_TAG ? "old:" : "new:") + (decl ? decl->identifier.Val() : "?"));
            }
            entries.push_back(std::move(entry));
        }
        EXPECT_EQ(lastResult, entries.empty()) << "the result is false exactly when an entry was recorded";
        return entries;
    }

    // Two nodes in the order of the diff's sets (pointer order).
    template <typename T> static std::pair<T*, T*> InSetOrder(T& a, T& b)
    {
        return std::less<Decl*>{}(&a, &b) ? std::pair<T*, T*>{&a, &b} : std::pair<T*, T*>{&b, &a};
    }

    Package oldPackage;
    Package newPackage;
    Diff diff{&oldPackage, &newPackage, nullptr, nullptr, OLD_TAG};
    bool lastResult = false;

private:
    template <typename T> T& Make(const std::string& name, const std::vector<Attribute>& attrs, bool visible, int tag)
    {
        auto node = std::make_unique<T>();
        node->identifier = SrcIdentifier(name, Position{}, Position{}, false);
        node->tag = tag;
        for (Attribute attr : attrs) {
            node->EnableAttr(attr);
        }
        T& ref = *node;
        if (visible) {
            (tag == OLD_TAG ? diff.oldVisibleDecls : diff.newVisibleDecls).insert(&ref);
        }
        nodes.push_back(std::move(node));
        return ref;
    }

    std::vector<std::unique_ptr<Node>> nodes;
};

const std::vector<Attribute> PUBLIC{Attribute::PUBLIC};
const std::vector<Attribute> PRIVATE{Attribute::PRIVATE};
const std::vector<Attribute> NONE{};

// Every registered rule function, whichever families have landed.
TEST(TopLevelRulesTest, EmptyDiffPassesEveryRule)
{
    const std::vector<Checker> registry = CreateCheckers();
    ASSERT_FALSE(registry.empty());
    for (const Checker& entry : registry) {
        const RuleFunction* rule = entry.rule.target<RuleFunction>();
        ASSERT_NE(rule, nullptr);
        RuleBench bench;
        EXPECT_TRUE(bench.Run(*rule).empty());
        EXPECT_TRUE(bench.lastResult);
    }
}

// Deleted declarations without a successor, per kind: which visible ones are reported.
struct DeletedCase {
    const char* what;
    RuleFunction rule;
    std::vector<Attribute> attrs;
    bool visible;
    std::vector<std::uint64_t> expected;
};

template <typename T> void RunDeletedCase(const DeletedCase& c)
{
    RuleBench bench;
    bench.Deleted(bench.Old<T>("x", c.attrs, c.visible));
    std::vector<Entry> expected;
    for (std::uint64_t rule : c.expected) {
        expected.push_back({rule, {"old:x"}});
    }
    EXPECT_EQ(bench.Run(c.rule), expected) << c.what;
}

TEST(TopLevelRulesTest, DeletedWithoutSuccessor)
{
    RunDeletedCase<VarDecl>({"public var", CheckVarDeclDeleted, PUBLIC, true, {0}});
    RunDeletedCase<VarDecl>({"visible private var", CheckVarDeclDeleted, PRIVATE, true, {0}});
    RunDeletedCase<VarDecl>({"invisible public var", CheckVarDeclDeleted, PUBLIC, false, {}});
    RunDeletedCase<FuncDecl>({"public func", CheckFuncDeclDeleted, PUBLIC, true, {2}});
    RunDeletedCase<FuncDecl>({"visible private func", CheckFuncDeclDeleted, PRIVATE, true, {}});
    RunDeletedCase<StructDecl>({"public struct", CheckStructDeclDeleted, PUBLIC, true, {5}});
    RunDeletedCase<StructDecl>({"visible non-public struct", CheckStructDeclDeleted, NONE, true, {}});
    RunDeletedCase<EnumDecl>({"public enum", CheckEnumDeclDeleted, PUBLIC, true, {7}});
    RunDeletedCase<EnumDecl>({"visible private enum", CheckEnumDeclDeleted, PRIVATE, true, {}});
    RunDeletedCase<ClassDecl>({"public class", CheckClassDeclDeleted, PUBLIC, true, {9}});
    RunDeletedCase<ClassDecl>({"visible private class", CheckClassDeclDeleted, PRIVATE, true, {}});
    RunDeletedCase<InterfaceDecl>({"public interface", CheckInterfaceDeclDeleted, PUBLIC, true, {11}});
    RunDeletedCase<InterfaceDecl>({"visible private interface", CheckInterfaceDeclDeleted, PRIVATE, true, {}});
    // A kind the rule does not handle.
    RunDeletedCase<ClassDecl>({"class under the struct rule", CheckStructDeclDeleted, PUBLIC, true, {}});
}

TEST(TopLevelRulesTest, PrivateFunctionMovedIsAnAbiChange)
{
    RuleBench bench;
    auto& moved = bench.Old<FuncDecl>("helper", PRIVATE, true);
    bench.Deleted(moved);
    bench.Added(bench.New<FuncDecl>("helper", PRIVATE, true));
    const std::vector<Entry> abiEntries{{3, {"old:helper"}}};
    EXPECT_EQ(bench.Run(CheckFuncDeclDeleted), abiEntries);
    EXPECT_EQ(bench.Run(CheckFuncDeclDeleted, Mode::ABI), abiEntries);
    EXPECT_TRUE(bench.Run(CheckFuncDeclDeleted, Mode::API).empty());
    EXPECT_TRUE(bench.lastResult);
}

TEST(TopLevelRulesTest, OneEntryPerSameNamedVisibleSuccessor)
{
    RuleBench bench;
    bench.Deleted(bench.Old<VarDecl>("v", PRIVATE, true));
    bench.Added(bench.New<VarDecl>("v", PUBLIC, true));
    bench.Added(bench.New<VarDecl>("v", PRIVATE, true));
    // Neither an invisible one, nor one of another kind, nor one of another name counts.
    bench.Added(bench.New<VarDecl>("v", PUBLIC, false));
    bench.Added(bench.New<FuncDecl>("v", PUBLIC, true));
    bench.Added(bench.New<VarDecl>("w", PUBLIC, true));
    EXPECT_EQ(bench.Run(CheckVarDeclDeleted), (std::vector<Entry>{{1, {"old:v"}}, {1, {"old:v"}}}));
}

TEST(TopLevelRulesTest, PublicFunctionWithAddedOverloadPasses)
{
    RuleBench bench;
    bench.Deleted(bench.Old<FuncDecl>("f", PUBLIC, true));
    bench.Added(bench.New<FuncDecl>("f", PUBLIC, true));
    EXPECT_TRUE(bench.Run(CheckFuncDeclDeleted).empty());
}

TEST(TopLevelRulesTest, RawNameDiffersFromPlainName)
{
    RuleBench bench;
    bench.Deleted(bench.Old<FuncDecl>("f", PUBLIC, true));
    auto& raw = bench.New<FuncDecl>("f", PUBLIC, true);
    raw.identifier.isRaw = true;
    bench.Added(raw);
    EXPECT_EQ(bench.Run(CheckFuncDeclDeleted), (std::vector<Entry>{{2, {"old:f"}}}));
}

TEST(TopLevelRulesTest, InterfaceMadeNonPublicGivesRule230Only)
{
    RuleBench bench;
    bench.Deleted(bench.Old<InterfaceDecl>("I", PUBLIC, true));
    bench.Added(bench.New<InterfaceDecl>("I", NONE, true));
    EXPECT_EQ(bench.Run(CheckInterfaceDeclDeleted), (std::vector<Entry>{{230, {"old:I", "new:I"}}}));
}

TEST(TopLevelRulesTest, PrivateInterfaceMovedGivesLocationRule)
{
    RuleBench bench;
    bench.Deleted(bench.Old<InterfaceDecl>("I", PRIVATE, true));
    bench.Added(bench.New<InterfaceDecl>("I", PRIVATE, true));
    EXPECT_EQ(bench.Run(CheckInterfaceDeclDeleted), (std::vector<Entry>{{12, {"old:I"}}}));
    EXPECT_TRUE(bench.Run(CheckInterfaceDeclDeleted, Mode::API).empty());
}

TEST(TopLevelRulesTest, EntriesFollowTheDeletedSetOrder)
{
    RuleBench bench;
    auto& a = bench.Old<ClassDecl>("A", PUBLIC, true);
    auto& b = bench.Old<ClassDecl>("B", PUBLIC, true);
    bench.Deleted(a);
    bench.Deleted(b);
    auto [first, second] = RuleBench::InSetOrder(a, b);
    EXPECT_EQ(bench.Run(CheckClassDeclDeleted),
        (std::vector<Entry>{{9, {"old:" + first->identifier.Val()}}, {9, {"old:" + second->identifier.Val()}}}));
}

// Imports: `import a.b.<name>`, paired by path.
ImportSpec& MakeImport(ImportSpec& spec, std::vector<std::string> prefix)
{
    spec.content.prefixPaths = std::move(prefix);
    spec.content.identifier = spec.identifier;
    spec.content.isDecl = true;
    return spec;
}

TEST(TopLevelRulesTest, ImportsDeletedAddedAndReplaced)
{
    RuleBench bench;
    // Public import replaced by one of the same path: 208 for the old, 207 for the new one.
    auto& replacedOld = MakeImport(bench.Old<ImportSpec>("C", PUBLIC, false), {"a", "b"});
    auto& replacedNew = MakeImport(bench.New<ImportSpec>("D", NONE, false), {"a", "b"});
    bench.Deleted(replacedOld);
    bench.Added(replacedNew);
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged), (std::vector<Entry>{{208, {"old:C"}}, {207, {"new:D"}}}));
    // Only ABI cares for the added one.
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged, Mode::API), (std::vector<Entry>{{208, {"old:C"}}}));
}

TEST(TopLevelRulesTest, ImportsWithoutSuccessor)
{
    RuleBench bench;
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("P", PUBLIC, false), {"x"}));
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("Q", NONE, false), {"y"}));
    auto entries = bench.Run(CheckImportSpecsChanged);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rule < b.rule; });
    EXPECT_EQ(entries, (std::vector<Entry>{{208, {"old:P"}}, {209, {"old:Q"}}}));
    // 209 is ABI only.
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged, Mode::API), (std::vector<Entry>{{208, {"old:P"}}}));
}

TEST(TopLevelRulesTest, NonPublicImportReplacedGivesNothing)
{
    RuleBench bench;
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("C", NONE, false), {"a"}));
    bench.Added(MakeImport(bench.New<ImportSpec>("D", NONE, false), {"a"}));
    EXPECT_TRUE(bench.Run(CheckImportSpecsChanged).empty());
}

TEST(TopLevelRulesTest, SecondImportOfTheSamePathCountsAsAdded)
{
    RuleBench bench;
    bench.Deleted(MakeImport(bench.Old<ImportSpec>("C", NONE, false), {"a"}));
    auto& d = MakeImport(bench.New<ImportSpec>("D", NONE, false), {"a"});
    auto& e = MakeImport(bench.New<ImportSpec>("E", NONE, false), {"a"});
    bench.Added(d);
    bench.Added(e);
    auto [first, second] = RuleBench::InSetOrder(d, e);
    (void)first;
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged), (std::vector<Entry>{{207, {"new:" + second->identifier.Val()}}}));
}

TEST(TopLevelRulesTest, KeptImportMadePublic)
{
    RuleBench bench;
    auto& madePublicOld = bench.Old<ImportSpec>("C", NONE, false);
    auto& madePublicNew = bench.New<ImportSpec>("C", PUBLIC, false);
    bench.Modified(madePublicOld, madePublicNew);
    auto& madePrivateOld = bench.Old<ImportSpec>("D", PUBLIC, false);
    auto& madePrivateNew = bench.New<ImportSpec>("D", NONE, false);
    bench.Modified(madePrivateOld, madePrivateNew);
    EXPECT_EQ(bench.Run(CheckImportSpecsChanged), (std::vector<Entry>{{207, {"new:C"}}}));
    EXPECT_TRUE(bench.Run(CheckImportSpecsChanged, Mode::API).empty());
}

TEST(TopLevelRulesTest, TypeAliasDeleted)
{
    RuleBench bench;
    bench.Deleted(bench.Old<TypeAliasDecl>("T", PUBLIC, true));
    bench.Deleted(bench.Old<TypeAliasDecl>("U", NONE, false));
    // Not paired with a same-named added alias.
    bench.Added(bench.New<TypeAliasDecl>("T", PUBLIC, true));
    EXPECT_EQ(bench.Run(CheckTypeAliasDeclsChanged), (std::vector<Entry>{{210, {"old:T"}}}));
}

// `extend <type>`.
ExtendDecl& Extending(ExtendDecl& extend, const std::string& typeName)
{
    auto type = std::make_unique<PrimitiveType>();
    type->str = typeName;
    extend.extendedType = Quorvel::OwnedPtr<Type>(type.release());
    return extend;
}

TEST(TopLevelRulesTest, ExtendsPairByExtendedType)
{
    RuleBench bench;
    // Paired with a visible extend of the same type, whatever the modifiers.
    bench.Deleted(Extending(bench.Old<ExtendDecl>("", NONE, true), "Int64"));
    bench.Added(Extending(bench.New<ExtendDecl>("", NONE, true), "Int64"));
    // No visible extend of Float64 is left: reported, though it is not public.
    bench.Deleted(Extending(bench.Old<ExtendDecl>("", NONE, true), "Float64"));
    bench.Added(Extending(bench.New<ExtendDecl>("", NONE, false), "Float64"));
    bench.Added(Extending(bench.New<ExtendDecl>("", NONE, true), "UInt8"));
    EXPECT_EQ(bench.Run(CheckExtendDeclDeleted), (std::vector<Entry>{{13, {"old:"}}}));
}

TEST(TopLevelRulesTest, TypeAliasModified)
{
    RuleBench bench;
    auto aliasOf = [](TypeAliasDecl& alias, TypeKind kind) -> TypeAliasDecl& {
        auto type = std::make_unique<PrimitiveType>();
        type->ty = Quorvel::TypeManager::GetPrimitiveTy(kind);
        alias.type = Quorvel::OwnedPtr<Type>(type.release());
        return alias;
    };
    // Same aliased type: passes; another one: 211; the new side's visibility is not asked.
    bench.Modified(aliasOf(bench.Old<TypeAliasDecl>("Same", PUBLIC, true), TypeKind::INT64),
        aliasOf(bench.New<TypeAliasDecl>("Same", PUBLIC, true), TypeKind::INT64));
    bench.Modified(aliasOf(bench.Old<TypeAliasDecl>("Changed", PUBLIC, true), TypeKind::INT64),
        aliasOf(bench.New<TypeAliasDecl>("Changed", NONE, false), TypeKind::FLOAT64));
    // An alias not visible in the old version is not compared.
    bench.Modified(aliasOf(bench.Old<TypeAliasDecl>("Hidden", NONE, false), TypeKind::INT64),
        aliasOf(bench.New<TypeAliasDecl>("Hidden", PUBLIC, true), TypeKind::BOOLEAN));
    EXPECT_EQ(bench.Run(CheckTypeAliasDeclsChanged), (std::vector<Entry>{{211, {"old:Changed"}}}));
}

TEST(TopLevelRulesTest, PackageNameOrAccessChanged)
{
    struct Case {
        const char* newName;
        AccessLevel newAccess;
        bool passes;
    };
    for (const Case& c : {Case{"lib", AccessLevel::PUBLIC, true}, Case{"lib2", AccessLevel::PUBLIC, false},
             Case{"li", AccessLevel::PUBLIC, false}, Case{"lib", AccessLevel::INTERNAL, false}}) {
        RuleBench bench;
        bench.newPackage.fullPackageName = c.newName;
        bench.newPackage.accessible = c.newAccess;
        for (Mode mode : {Mode::BOTH, Mode::API, Mode::ABI}) {
            const std::vector<Entry> expected = c.passes ? std::vector<Entry>{} : std::vector<Entry>{{231, {}}};
            EXPECT_EQ(bench.Run(CheckPackage, mode), expected) << c.newName;
        }
    }
}

} // namespace
