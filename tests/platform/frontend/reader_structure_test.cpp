// What the checker relies on in a read package: positions, file sections, lists, links and the
// address order of nodes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address_order.h"
#include "reader_fixture.h"

namespace {

using namespace Quorvel::AST;

// Writes a span as `line:column-line:column`. The file id is left out, so tests that care about
// the file check it separately.
std::string Span(const Node& n)
{
    return std::to_string(n.begin.line) + ":" + std::to_string(n.begin.column) + "-" + std::to_string(n.end.line) +
        ":" + std::to_string(n.end.column);
}

// Positions count from 1, and an end is the column just after the last token. The class closes
// with `}` at 9:1, hence the end 9:2.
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
    // `keywordPos` points at `func`, not at the start of the declaration: `public` begins at
    // column 5 and takes six columns and a blank, which puts the keyword at 12.
    EXPECT_EQ(members[0]->keywordPos, Quorvel::Position(0, 5, 12));
    // Folds a check of the name's position into the comparison. If `area` does not start at 5:17,
    // the class is chosen instead, and its span 3:1-9:2 makes the check fail.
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
    // Only the two sections become files; the package header in front of them does not make a
    // third.
    ASSERT_EQ(p.pkg->files.size(), 2u);
    auto& a = *p.pkg->files[0];
    auto& b = *p.pkg->files[1];
    EXPECT_EQ(a.filePath, "src/a.qv");
    EXPECT_EQ(b.filePath, "src/b.qv");
    EXPECT_EQ(p.sm.GetSource(a.fileID).path, "src/a.qv");
    // The interface file keeps id 0 in the source table although no file of the package stands for
    // it here.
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

// A section may not take the path of a file registered before it, except that of file id 0.
TEST(ReaderStructure, SectionPathsAgainstFilesRegisteredBefore)
{
    // `before` lists the files registered ahead of the text, the first of which gets id 0. A null
    // `error` means that the text must be read successfully.
    struct Case {
        std::vector<std::string> before;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {{}, "#file \"test.qvo\"\nfunc f(): Unit\n", nullptr},
        {{}, "#file \"a.qv\"\n#file \"b.qv\"\n#file \"a.qv\"\n", "test.qvo:3:1: duplicate file section \"a.qv\""},
        {{"dep.qvo", "src/a.qv"},
         "#file \"src/b.qv\"\n#file \"src/a.qv\"\n",
         "test.qvo:2:1: duplicate file section \"src/a.qv\""},
        {{"dep.qvo"}, "#file \"test.qvo\"\n", "test.qvo:1:1: duplicate file section \"test.qvo\""},
        {{"first.qvo"}, "#file \"first.qvo\"\nfunc f(): Unit\n", nullptr},
    };
    for (const auto& c : cases) {
        QvTest::Parsed p;
        for (const auto& path : c.before) {
            p.sm.AddSource(path);
        }
        QvTest::ParseInto(p, c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(p.pkg) << c.text << p.diag.GetErrors().at(0);
        } else {
            EXPECT_FALSE(p.pkg) << c.text;
            ASSERT_EQ(p.diag.GetErrors().size(), 1u) << c.text;
            EXPECT_EQ(p.diag.GetErrors()[0], c.error);
        }
    }
}

// Three import lines give four entries, because `import x.{P, Q}` is split into one for each name,
// both with the prefix `x`.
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
    // With `as`, the import's own identifier is the alias `W`, while `content` keeps the imported
    // name `Z`.
    EXPECT_EQ(imports[0]->identifier.Val(), "W");
    EXPECT_EQ(imports[0]->content.identifier.Val(), "Z");
    EXPECT_TRUE(imports[0]->content.isDecl);
    EXPECT_TRUE(imports[1]->TestAttr(Attribute::PUBLIC));
    // `isDecl` tells the import of a named declaration from `x.*`, which names none.
    EXPECT_FALSE(imports[1]->content.isDecl);
    EXPECT_EQ(imports[1]->identifier.Val(), "*");
    EXPECT_EQ(imports[2]->identifier.Val(), "P");
    EXPECT_EQ(imports[3]->identifier.Val(), "Q");
    EXPECT_EQ(imports[3]->content.prefixPaths, (std::vector<std::string>{"x"}));
    EXPECT_EQ(imports[3]->astKind, ASTKind::IMPORT_SPEC);
}

// Even without any text the package has one file and a name, so code that takes `files.at(0)`
// works on empty input.
TEST(ReaderStructure, EmptyInputIsAnEmptyDefaultPackage)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, "");
    ASSERT_TRUE(p.pkg);
    EXPECT_EQ(p.pkg->fullPackageName, "default");
    ASSERT_EQ(p.pkg->files.size(), 1u);
    EXPECT_TRUE(p.pkg->files[0]->decls.empty());
}

// Holds for functions declared without braces too: the body node is there to carry the parameter
// lists, and it links back to its function.
TEST(ReaderStructure, EveryFunctionHasABodyWithAParameterList)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo")));
    ASSERT_TRUE(p.pkg);
    std::size_t functions = 0;
    QvTest::WalkWithParent(*p.pkg, [&](Node& n, Node*) {
        if (auto f = dynamic_cast<FuncDecl*>(&n)) {
            ++functions;
            // Inside the lambda a fatal assertion returns from this one visit only, so the walk
            // goes on to the other nodes.
            ASSERT_TRUE(f->funcBody);
            EXPECT_FALSE(f->funcBody->paramLists.empty()) << f->identifier.Val();
            EXPECT_EQ(f->funcBody->funcDecl.get(), f);
        }
        if (auto d = dynamic_cast<Decl*>(&n)) {
            EXPECT_TRUE(d->curFile) << d->identifier.Val();
        }
    });
    // Guards against a walk that visits few or no functions and so checks next to nothing.
    EXPECT_GT(functions, 10u);
}

// The links to enclosing declarations are set by the reader. The members `a` and `init`, made from
// the primary constructor, need them as much as the written ones.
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
    ASSERT_EQ(members.size(), 4u); // the primary constructor is followed by `a` and its `init`
    for (const auto& m : members) {
        EXPECT_EQ(m->outerDecl.get(), file.decls[0].get());
    }
    auto* prop = dynamic_cast<PropDecl*>(members[0].get());
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->outerDecl.get(), file.decls[0].get());
    // An accessor's owner is its property, not the class around it.
    EXPECT_EQ(prop->getters.at(0)->ownerFunc.get(), prop);
    EXPECT_EQ(prop->setters.at(0)->ownerFunc.get(), prop);
    EXPECT_TRUE(prop->TestAttr(Attribute::MUT));
    auto* ctor = dynamic_cast<PrimaryCtorDecl*>(members[1].get());
    ASSERT_NE(ctor, nullptr);
    EXPECT_TRUE(ctor->funcBody->paramLists.at(0)->params.at(0)->isMemberParam);
    auto* en = dynamic_cast<EnumDecl*>(file.decls.at(1).get());
    ASSERT_NE(en, nullptr);
    ASSERT_EQ(en->constructors.size(), 2u);
    // An enum constructor without arguments is read as a variable and one with arguments as a
    // function. They are kept in `constructors` and do not appear among the enum's members.
    EXPECT_EQ(en->constructors[0]->astKind, ASTKind::VAR_DECL);
    EXPECT_EQ(en->constructors[1]->astKind, ASTKind::FUNC_DECL);
    EXPECT_EQ(en->constructors[1]->outerDecl.get(), en);
    EXPECT_TRUE(en->GetMemberDeclPtrs().empty());
}

// After `const` the parser has to tell a primary constructor, `C(`, from a constant variable, `K:
// Int64`. Both forms stand in one class here to pin the distinction.
TEST(ReaderStructure, ConstBeforeAPrimaryConstructorIsItsModifier)
{
    QvTest::Parsed p;
    QvTest::ParseInto(
        p, "class C {\n    @Frozen\n    public const C(private let a: Int64) {}\n    const K: Int64 = 1\n}\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto members = p.pkg->files.at(0)->decls.at(0)->GetMemberDeclPtrs();
    // The constructor, the variable `a` and the `init` made from it come first, then `K`.
    ASSERT_EQ(members.size(), 4u);
    auto* ctor = dynamic_cast<PrimaryCtorDecl*>(members[0].get());
    ASSERT_NE(ctor, nullptr);
    EXPECT_TRUE(ctor->IsConst());
    EXPECT_TRUE(ctor->TestAttr(Attribute::PUBLIC));
    EXPECT_EQ(ctor->annotations.size(), 1u);
    EXPECT_EQ(Span(*ctor), "3:5-3:44");
    // The generated `init` takes over `const`, the access modifier and the annotation of the
    // primary constructor.
    auto* init = dynamic_cast<FuncDecl*>(members[2].get());
    ASSERT_NE(init, nullptr);
    EXPECT_TRUE(init->IsConst());
    EXPECT_TRUE(init->TestAttr(Attribute::PUBLIC));
    EXPECT_EQ(init->annotations.size(), 1u);
    auto* k = dynamic_cast<VarDecl*>(members[3].get());
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->IsConst());
}

// Checks the declarations made from a primary constructor: a variable for each `let` or `var`
// parameter, in order, then a function `init`. They are inserted right behind the constructor, so
// `after` comes last.
TEST(ReaderStructure, PrimaryConstructorIsFollowedByItsMemberVariablesAndConstructor)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p,
                      "class C {\n"
                      "    @Frozen\n"
                      "    public const C(private let a: Int64, var b: ?String, c!: Bool = true) { f(c) }\n"
                      "    func after(): Unit\n"
                      "}\n");
    ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
    auto members = p.pkg->files.at(0)->decls.at(0)->GetMemberDeclPtrs();
    // Five members: the constructor, `a`, `b`, `init` and `after`. The parameter `c` has neither
    // `let` nor `var`, so it yields no variable.
    ASSERT_EQ(members.size(), 5u);
    auto* ctor = dynamic_cast<PrimaryCtorDecl*>(members[0].get());
    auto* a = dynamic_cast<VarDecl*>(members[1].get());
    auto* b = dynamic_cast<VarDecl*>(members[2].get());
    auto* init = dynamic_cast<FuncDecl*>(members[3].get());
    ASSERT_TRUE(ctor && a && b && init);
    EXPECT_EQ(members[4]->identifier.Val(), "after");
    EXPECT_EQ(a->identifier.Val(), "a");
    EXPECT_TRUE(a->isMemberParam);
    EXPECT_FALSE(a->isVar);
    EXPECT_TRUE(a->TestAttr(Attribute::PRIVATE));
    EXPECT_EQ(a->type->ToString(), "Int64");
    EXPECT_TRUE(b->isVar);
    EXPECT_EQ(b->type->ToString(), "?String");
    // The variable's span is that of its parameter: `var` starts at column 42 and the 14
    // characters of `var b: ?String` end before 56.
    EXPECT_EQ(Span(*b), "3:42-3:56");
    EXPECT_EQ(init->identifier.Val(), "init");
    // The attribute marks the generated `init`. The written constructor lacks it and is recognised
    // by its node type instead.
    EXPECT_TRUE(init->TestAttr(Attribute::PRIMARY_CONSTRUCTOR));
    EXPECT_FALSE(ctor->TestAttr(Attribute::PRIMARY_CONSTRUCTOR));
    EXPECT_EQ(Span(*init), Span(*ctor));
    EXPECT_EQ(init->funcBody->funcDecl.get(), init);
    auto& params = init->funcBody->paramLists.at(0)->params;
    ASSERT_EQ(params.size(), 3u);
    EXPECT_TRUE(params[0]->isMemberParam);
    EXPECT_TRUE(params[1]->isMemberParam);
    EXPECT_TRUE(params[2]->isNamedParam);
    EXPECT_TRUE(params[2]->assignment);
    // `init` has parameter nodes of its own. Sharing them would put one node in two places of the
    // tree.
    EXPECT_NE(params[0].get(), ctor->funcBody->paramLists[0]->params[0].get());
    ASSERT_TRUE(init->funcBody->body);
    // The body comes along as well, with its single statement `f(c)`.
    EXPECT_EQ(init->funcBody->body->body.size(), 1u);
}

// The attribute bits 0 to 63 a declaration carries, as the dump writes them.
std::vector<unsigned int> AttributeBits(const Node& node)
{
    // Bits are collected in rising order, so the expected lists below must be sorted too.
    std::vector<unsigned int> bits;
    for (unsigned int bit = 0; bit < 64; ++bit) {
        if (node.attributes.TestAttr(bit)) {
            bits.push_back(bit);
        }
    }
    return bits;
}

// A sealed declaration is public whether `public` is written or not; a non-public access modifier
// with `sealed` is refused, whichever comes first.
TEST(ReaderStructure, SealedDeclarationsArePublic)
{
    struct Read {
        const char* text;
        std::vector<unsigned int> bits;
    };
    // `sealed class` and `public sealed class` must give the same bits, 10 and 18, and so must the
    // interface. A class without modifiers has no bit set at all, unlike one written `internal`,
    // which sets bit 14.
    const Read read[] = {
        {"sealed class X {}", {10, 18}},
        {"public sealed class X {}", {10, 18}},
        {"sealed public abstract class X {}", {10, 17, 18}},
        {"sealed interface I {}", {10, 18}},
        {"class X {}", {}},
        {"internal class X {}", {14}},
        {"abstract class X {}", {17}},
    };
    for (const Read& r : read) {
        SCOPED_TRACE(r.text);
        QvTest::Parsed p;
        QvTest::ParseInto(p, std::string("package p\n") + r.text + "\n");
        ASSERT_TRUE(p.pkg) << p.diag.GetErrors().at(0);
        EXPECT_EQ(AttributeBits(*p.pkg->files.at(0)->decls.at(0)), r.bits);
    }
    struct Refused {
        const char* text;
        const char* error;
    };
    // The column is that of whichever modifier comes second and completes the clash: 10 in
    // `internal sealed`, 8 in `sealed internal`. The line is 2 because the package header is put
    // in front.
    const Refused refused[] = {
        {"internal sealed class X {}",
         "test.qvo:2:10: a sealed declaration is public: 'sealed' cannot go with 'internal'"},
        {"sealed internal class X {}",
         "test.qvo:2:8: a sealed declaration is public: 'sealed' cannot go with 'internal'"},
        {"protected sealed interface I {}",
         "test.qvo:2:11: a sealed declaration is public: 'sealed' cannot go with 'protected'"},
        {"sealed private abstract class X {}",
         "test.qvo:2:8: a sealed declaration is public: 'sealed' cannot go with 'private'"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.text);
        QvTest::Parsed p;
        QvTest::ParseInto(p, std::string("package p\n") + r.text + "\n");
        EXPECT_FALSE(p.pkg);
        // Comparing the whole list also rules out a second diagnostic after the refusal.
        EXPECT_EQ(p.diag.GetErrors(), std::vector<std::string>{r.error});
    }
}

// Backquotes let a keyword serve as a name. `Val()` gives the name without them, so it equals the
// plain spelling; the flag and `GetRawText()` keep the difference for code that has to write the
// name back.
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

// Desugared members included: the reader makes them at the primary constructor's place.
TEST(ReaderStructure, NodeAddressesIncreaseInSourceOrder)
{
    QvTest::Parsed p;
    QvTest::ParseInto(p, QvTest::ReadFile(QvTest::FixturePath("golden/all_constructs.qvo")));
    ASSERT_TRUE(p.pkg);
    // The helper returns a count, and the lower bound keeps the test from passing on a nearly
    // empty walk.
    EXPECT_GT(QvTest::ExpectAddressesInSourceOrder(*p.pkg), 200u);
}

// The tag given in the options has to reach nodes at all depths, from the package down to the
// argument `1`, so the walk checks each node it visits and names the kind of one that lacks it.
TEST(ReaderStructure, ParsedNodesCarryTheGivenTag)
{
    QvTest::Parsed p;
    Quorvel::ParseOptions options;
    options.tag = 7;
    QvTest::ParseInto(p, "class A { func f(): Unit { g(1) } }\n", "t.qvo", options);
    ASSERT_TRUE(p.pkg);
    QvTest::WalkWithParent(*p.pkg, [](Node& n, Node*) { EXPECT_EQ(n.tag, 7) << ASTKindWord(n.astKind); });
}

} // namespace
