// Body hashes of const and @Frozen declarations: hand-made functions and loaded pairs.
#include <gtest/gtest.h>

#include "quorvel/ast/ty_basic.h"
#include "quorvel/hash/ast_hasher.h"
#include "quorvel/sema/type_manager.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/body_hash.h"

namespace {

using namespace Quorvel::AST;
using Quorvel::MakeOwned;
using Quorvel::OwnedPtr;
using QvCompatTest::LoadedPair;
using QvCompatTest::Param;
using QvCompatTest::World;

// Hashes the node directly instead of through HashBody, which gives the tests an independent value
// to compare with.
std::uint64_t HashOfWhole(const Node& node)
{
    return ASTHasher::BodyHash(Quorvel::Ptr<const Node>(&node), {false, false}, false);
}

// `const func name()`, kept by `nodes`.
FuncDecl& ConstFunc(World& nodes, const std::string& name)
{
    // The one parameter list starts empty; later tests fill it through paramLists[0] and count on
    // its first slot being free.
    FuncDecl& func = nodes.Func(name, {{}});
    func.isConst = true;
    return func;
}

TEST(BodyHashTest, FunctionWithoutBlockIsHashedWhole)
{
    World nodes;
    auto& func = ConstFunc(nodes, "f");
    std::uint64_t whole = HashOfWhole(func);
    // No Block is set in funcBody here, so there is no body to hash and the declaration itself is
    // taken.
    EXPECT_EQ(HashBody(func), whole);
    HashConstOrFrozenDecl(func);
    EXPECT_EQ(func.hash, whole);
    // A function of another name hashes differently: the declaration itself went in.
    auto& other = ConstFunc(nodes, "g");
    EXPECT_NE(HashBody(other), whole);
}

TEST(BodyHashTest, OnlyConstOrFrozenDeclarationsAreHashed)
{
    World nodes;
    auto& func = ConstFunc(nodes, "f");
    func.isConst = false;
    // A marker value: if it is still 7 afterwards, the call left the field alone.
    func.hash = 7;
    HashConstOrFrozenDecl(func);
    EXPECT_EQ(func.hash, 7u);
    func.annotations.push_back(MakeOwned<Annotation>());
    func.annotations.back()->kind = AnnotationKind::FROZEN;
    // isConst is still false, so the annotation alone makes the declaration qualify.
    HashConstOrFrozenDecl(func);
    EXPECT_NE(func.hash, 7u);
}

TEST(BodyHashTest, DefaultValuesGoIntoTheirParameters)
{
    World nodes;
    auto& func = ConstFunc(nodes, "f");
    func.funcBody->body = MakeOwned<Block>();
    auto& params = func.funcBody->paramLists[0]->params;
    params.push_back(Param("a", false));
    params.push_back(Param("b", true));
    auto literal = MakeOwned<LitConstExpr>();
    literal->stringValue = "2";
    literal->rawString = "2";
    params[1]->assignment = std::move(literal);
    // A marker on the parameter without a default value, which HashBody must leave untouched.
    params[0]->hash = 5;
    // The returned hash is ignored: what is tested is the side effect on the hash fields of the
    // parameters.
    HashBody(func);
    EXPECT_EQ(params[0]->hash, 5u);
    EXPECT_NE(params[1]->hash, 0u);

    // The expected value comes from a nameless VarDecl with an equal initializer, so equality also
    // shows that the parameter's name b does not enter its hash.
    auto holder = MakeOwned<VarDecl>();
    auto same = MakeOwned<LitConstExpr>();
    same->stringValue = "2";
    same->rawString = "2";
    holder->initializer = std::move(same);
    EXPECT_EQ(params[1]->hash, HashOfWhole(*holder));
}

// f(x) where f has the named parameters b and a: the unnamed argument in a named place is named "ab".
TEST(BodyHashTest, UnnamedArgumentsInNamedPlacesGetTheJoinedNames)
{
    World nodes;
    auto& callee = ConstFunc(nodes, "callee");
    // HashBody throws for a reference whose target has no type, so the callee gets one before a
    // caller refers to it.
    callee.ty = &Quorvel::TypeManager::theAnyTy;
    callee.funcBody->paramLists[0]->params.push_back(Param("b", true));
    callee.funcBody->paramLists[0]->params.push_back(Param("a", true));

    // Each call builds a new caller of the same name and shape, so two results can differ through
    // the argument name alone.
    auto caller = [&nodes, &callee](const std::string& argName) -> FuncDecl& {
        auto& func = ConstFunc(nodes, "caller");
        func.funcBody->body = MakeOwned<Block>();
        auto call = MakeOwned<CallExpr>();
        auto ref = MakeOwned<RefExpr>();
        ref->ref.identifier = Quorvel::SrcIdentifier("callee", {}, {}, false);
        ref->ref.target = &callee;
        call->baseFunc = std::move(ref);
        call->resolvedFunction = &callee;
        auto arg = MakeOwned<FuncArg>();
        arg->name = Quorvel::SrcIdentifier(argName, {}, {}, false);
        arg->expr = MakeOwned<LitConstExpr>();
        call->args.push_back(std::move(arg));
        func.funcBody->body->body.push_back(std::move(call));
        return func;
    };
    // Filled so that its clearing can be seen. The first hash starts from "id" and the second from
    // an empty text, yet both must agree, so this text must not reach the hash.
    callee.exportId = "id";
    auto& unnamed = caller("");
    std::uint64_t rewritten = HashBody(unnamed);
    EXPECT_EQ(callee.exportId, "") << "the referenced declaration loses its identification text";
    EXPECT_EQ(rewritten, HashBody(caller("ab")));
    // The names are declared as b, then a, so "ba" would be declaration order; the joined name is
    // "ab" instead.
    EXPECT_NE(rewritten, HashBody(caller("ba")));
    // The source body keeps its unnamed argument.
    auto& call = dynamic_cast<CallExpr&>(*unnamed.funcBody->body->body[0]);
    EXPECT_EQ(call.args[0]->name.Val(), "");
}

TEST(BodyHashTest, ReferenceToDeclarationWithoutTypeThrows)
{
    World nodes;
    auto target = MakeOwned<VarDecl>();
    auto& func = ConstFunc(nodes, "f");
    func.funcBody->body = MakeOwned<Block>();
    auto ref = MakeOwned<RefExpr>();
    ref->ref.target = target.get();
    func.funcBody->body->body.push_back(std::move(ref));
    EXPECT_THROW(HashBody(func), Quorvel::NullPointerException);
}

TEST(BodyHashTest, LoadedConstBodiesCompareByContent)
{
    // The two bodies of twice compute the same result but differ in content, while those of same
    // differ in line breaks alone. The function plain is neither const nor @Frozen, so its hash
    // stays 0.
    LoadedPair pair(
        "package p\npublic const func twice(x: Int64): Int64 { x * 2 }\npublic const func same(): Int64 { 1 }\n"
        "public func plain(): Int64 { 1 }\n",
        "package p\npublic const func twice(x: Int64): Int64 {\n    x + x\n}\npublic const func same(): Int64 {\n 1 }\n"
        "public func plain(): Int64 { 2 }\n");
    ASSERT_TRUE(pair.loaded);
    EXPECT_NE(GetBodyHash(pair.Find(true, "twice")), GetBodyHash(pair.Find(false, "twice")));
    EXPECT_NE(GetBodyHash(pair.Find(true, "same")), 0u);
    EXPECT_EQ(GetBodyHash(pair.Find(true, "same")), GetBodyHash(pair.Find(false, "same")));
    EXPECT_EQ(GetBodyHash(pair.Find(true, "plain")), 0u);
}

} // namespace
