// What the checker relies on in a read package: positions, file sections, lists, links and the
// address order of nodes.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "reader_fixture.h"

namespace {

using namespace Quorvel::AST;

std::string Span(const Node& n)
{
    return std::to_string(n.begin.line) + ":" + std::to_string(n.begin.column) + "-" + std::to_string(n.end.line) +
        ":" + std::to_string(n.end.column);
}

void Walk(Node& node, const std::function<void(Node&, Node*)>& visit, Node* parent = nullptr)
{
    visit(node, parent);
    node.ForEachChild([&](const char*, int, Node& child) { Walk(child, visit, &node); });
}

TEST(ReaderStructure, DeclarationSpansFromFirstModifierToOneAfterLastToken)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p,
        "package geo\n"
        "\n"
        "public class Shape {\n"
        "    @Frozen\n"
        "    public func area(): Float64 {\n"
        "        1.0\n"
        "    }\n"
        "    let x: Int64 = 1\n"
        "}\n",
        "/home/lib/src/shape.qv");
    ASSERT_TRUE(p.pkg);
    auto& file = *p.pkg->files.at(0);
    auto& shape = *file.decls.at(0);
    EXPECT_EQ(Span(shape), "3:1-9:2");
    EXPECT_EQ(p.sm.GetPathOrFallback(shape.begin.fileID), "/home/lib/src/shape.qv");
    auto members = shape.GetMemberDeclPtrs();
    ASSERT_EQ(members.size(), 2u);
    // The annotation is not part of the span.
    EXPECT_EQ(Span(*members[0]), "5:5-7:6");
    EXPECT_EQ(Span(*members[0]->annotations.at(0)), "4:5-4:12");
    EXPECT_EQ(Span(*members[1]), "8:5-8:21");
    EXPECT_EQ(members[0]->keywordPos, Quorvel::Position(0, 5, 12));
    EXPECT_EQ(Span(members[0]->identifier.begin == Quorvel::Position(0, 5, 17) ? *members[0] : shape), "5:5-7:6");
}

TEST(ReaderStructure, FileSectionsCountLinesFromOneAndKeyPrivateDeclarationsByFile)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p,
        "package p\n"
        "#file \"src/a.qv\"\n"
        "private func helper(): Unit\n"
        "#file \"src/b.qv\"\n"
        "import q.R\n"
        "\n"
        "private func helper(): Unit\n"
        "#extra\n"
        "func second(): Unit\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    ASSERT_EQ(p.pkg->files.size(), 2u);
    auto& a = *p.pkg->files[0];
    auto& b = *p.pkg->files[1];
    EXPECT_EQ(a.filePath, "src/a.qv");
    EXPECT_EQ(b.filePath, "src/b.qv");
    EXPECT_EQ(p.sm.GetSource(a.fileID).path, "src/a.qv");
    EXPECT_EQ(p.sm.GetSource(0).path, "test.qvo");
    EXPECT_EQ(Span(*a.decls.at(0)), "1:1-1:28");
    EXPECT_EQ(a.decls[0]->begin.fileID, a.fileID);
    EXPECT_EQ(Span(*b.decls.at(0)), "3:1-3:28");
    EXPECT_EQ(b.decls[0]->curFile.get(), &b);
    EXPECT_EQ(a.decls[0]->curFile.get(), &a);
    ASSERT_EQ(b.extraDecls.size(), 1u);
    EXPECT_EQ(b.extraDecls[0]->identifier.Val(), "second");
    EXPECT_EQ(Span(*b.extraDecls[0]), "5:1-5:20");
    EXPECT_EQ(b.curPackage.get(), p.pkg.get());
}

TEST(ReaderStructure, PackageHeaderAndImports)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p,
        "internal package a.b.c\n"
        "import x.y.Z as W\n"
        "public import x.*\n"
        "import x.{P, Q}\n");
    ASSERT_TRUE(p.pkg);
    EXPECT_EQ(p.pkg->fullPackageName, "a.b.c");
    EXPECT_EQ(p.pkg->accessible, AccessLevel::INTERNAL);
    auto& imports = p.pkg->files.at(0)->imports;
    ASSERT_EQ(imports.size(), 4u);
    EXPECT_EQ(imports[0]->content.prefixPaths, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(imports[0]->identifier.Val(), "W");
    EXPECT_EQ(imports[0]->content.identifier.Val(), "Z");
    EXPECT_TRUE(imports[0]->content.isDecl);
    EXPECT_TRUE(imports[1]->TestAttr(Attribute::PUBLIC));
    EXPECT_FALSE(imports[1]->content.isDecl);
    EXPECT_EQ(imports[1]->identifier.Val(), "*");
    EXPECT_EQ(imports[2]->identifier.Val(), "P");
    EXPECT_EQ(imports[3]->identifier.Val(), "Q");
    EXPECT_EQ(imports[3]->content.prefixPaths, (std::vector<std::string>{"x"}));
    EXPECT_EQ(imports[3]->astKind, ASTKind::IMPORT_SPEC);
}

TEST(ReaderStructure, EmptyInputIsAnEmptyDefaultPackage)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "");
    ASSERT_TRUE(p.pkg);
    EXPECT_EQ(p.pkg->fullPackageName, "default");
    ASSERT_EQ(p.pkg->files.size(), 1u);
    EXPECT_TRUE(p.pkg->files[0]->decls.empty());
}

TEST(ReaderStructure, EveryFunctionHasABodyWithAParameterList)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo")));
    ASSERT_TRUE(p.pkg);
    std::size_t functions = 0;
    Walk(*p.pkg, [&](Node& n, Node*) {
        if (auto f = dynamic_cast<FuncDecl*>(&n)) {
            ++functions;
            ASSERT_TRUE(f->funcBody);
            EXPECT_FALSE(f->funcBody->paramLists.empty()) << f->identifier.Val();
            EXPECT_EQ(f->funcBody->funcDecl.get(), f);
        }
        if (auto d = dynamic_cast<Decl*>(&n)) {
            EXPECT_TRUE(d->curFile) << d->identifier.Val();
        }
    });
    EXPECT_GT(functions, 10u);
}

TEST(ReaderStructure, MembersKnowTheirOuterDeclarationAndAccessorsTheirProperty)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p,
        "class C {\n"
        "    mut prop v: Int64 { get() { 1 } set(x) {} }\n"
        "    C(let a: Int64) {}\n"
        "}\n"
        "enum E { A | B(Int64) }\n");
    ASSERT_TRUE(p.pkg);
    auto& file = *p.pkg->files.at(0);
    auto members = file.decls.at(0)->GetMemberDeclPtrs();
    ASSERT_EQ(members.size(), 2u);
    auto* prop = dynamic_cast<PropDecl*>(members[0].get());
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->outerDecl.get(), file.decls[0].get());
    EXPECT_EQ(prop->getters.at(0)->ownerFunc.get(), prop);
    EXPECT_EQ(prop->setters.at(0)->ownerFunc.get(), prop);
    EXPECT_TRUE(prop->TestAttr(Attribute::MUT));
    auto* ctor = dynamic_cast<PrimaryCtorDecl*>(members[1].get());
    ASSERT_NE(ctor, nullptr);
    EXPECT_TRUE(ctor->funcBody->paramLists.at(0)->params.at(0)->isMemberParam);
    auto* en = dynamic_cast<EnumDecl*>(file.decls.at(1).get());
    ASSERT_NE(en, nullptr);
    ASSERT_EQ(en->constructors.size(), 2u);
    EXPECT_EQ(en->constructors[0]->astKind, ASTKind::VAR_DECL);
    EXPECT_EQ(en->constructors[1]->astKind, ASTKind::FUNC_DECL);
    EXPECT_EQ(en->constructors[1]->outerDecl.get(), en);
    EXPECT_TRUE(en->GetMemberDeclPtrs().empty());
}

TEST(ReaderStructure, ConstBeforeAPrimaryConstructorIsItsModifier)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "class C {\n    @Frozen\n    public const C(private let a: Int64) {}\n    const K: Int64 = 1\n}\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto members = p.pkg->files.at(0)->decls.at(0)->GetMemberDeclPtrs();
    ASSERT_EQ(members.size(), 2u);
    auto* ctor = dynamic_cast<PrimaryCtorDecl*>(members[0].get());
    ASSERT_NE(ctor, nullptr);
    EXPECT_TRUE(ctor->IsConst());
    EXPECT_TRUE(ctor->TestAttr(Attribute::PUBLIC));
    EXPECT_EQ(ctor->annotations.size(), 1u);
    EXPECT_EQ(Span(*ctor), "3:5-3:44");
    auto* k = dynamic_cast<VarDecl*>(members[1].get());
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->IsConst());
}

TEST(ReaderStructure, RawIdentifiersKeepTheirFlag)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "func `class`(`a`: Int64): Unit\n");
    ASSERT_TRUE(p.pkg);
    auto& f = *p.pkg->files.at(0)->decls.at(0);
    EXPECT_TRUE(f.identifier.isRaw);
    EXPECT_EQ(f.identifier.Val(), "class");
    EXPECT_EQ(f.identifier.GetRawText(), "`class`");
}

// Every node follows its parent in memory, except the first operand of an infix or postfix
// expression (made before the operator is met); list elements are in order; so declarations in
// source order have increasing addresses.
TEST(ReaderStructure, NodeAddressesIncreaseInSourceOrder)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo")));
    ASSERT_TRUE(p.pkg);
    std::vector<const Node*> decls;
    std::size_t nodes = 0;
    auto firstOperand = [](Node& n, Node* parent) {
        auto* bin = dynamic_cast<BinaryExpr*>(parent);
        auto* assign = dynamic_cast<AssignExpr*>(parent);
        auto* call = dynamic_cast<CallExpr*>(parent);
        auto* member = dynamic_cast<MemberAccessExpr*>(parent);
        return (bin && bin->leftExpr.get() == &n) || (assign && assign->leftValue.get() == &n) ||
            (call && call->baseFunc.get() == &n) || (member && member->baseExpr.get() == &n);
    };
    Walk(*p.pkg, [&](Node& n, Node* parent) {
        ++nodes;
        if (dynamic_cast<Decl*>(&n)) {
            decls.push_back(&n);
        }
        if (parent && !firstOperand(n, parent)) {
            EXPECT_LT(static_cast<const void*>(parent), static_cast<const void*>(&n)) << ASTKindWord(n.astKind);
        }
        const void* previous = nullptr;
        n.ForEachChild([&](const char*, int, Node& child) {
            if (firstOperand(child, &n)) {
                return;
            }
            if (previous) {
                EXPECT_LT(previous, static_cast<const void*>(&child)) << ASTKindWord(child.astKind);
            }
            previous = &child;
        });
    });
    EXPECT_GT(nodes, 200u);
    for (std::size_t i = 1; i < decls.size(); ++i) {
        EXPECT_LT(decls[i - 1], decls[i]) << i;
    }
}

TEST(ReaderStructure, ParsedNodesCarryTheGivenTag)
{
    QvTest::Parsed p;
    Quorvel::ParseOptions options;
    options.tag = 7;
    QvTest::ParseInto(p, "class A { func f(): Unit { g(1) } }\n", "t.qvo", options);
    ASSERT_TRUE(p.pkg);
    Walk(*p.pkg, [](Node& n, Node*) { EXPECT_EQ(n.tag, 7) << ASTKindWord(n.astKind); });
}

} // namespace
