// The walker, the cloner with its callback, the body hasher and the @Deprecated arguments.
#include <gtest/gtest.h>

#include "quorvel/hash/ast_cloner.h"
#include "quorvel/hash/ast_hasher.h"
#include "quorvel/sema/deprecated_args.h"
#include "quorvel/sema/walker.h"
#include "sema_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace Quorvel::AST;
using Quorvel::OwnedPtr;
using Quorvel::Ptr;
using QvTest::TempDir;
using SemaTest::Loaded;

// f holds both ways of calling g: g(y, 3) passes its arguments without names, g(b: 1, a: y) by
// name. RewritingTheCopyLeavesTheSourceAlone needs the unnamed pair, and CallsAndReferencesResolve
// counts exactly these two calls, so a change here reaches several tests.
const char* BODY =
    "package p\nfunc g(b!: Int64, a!: Int64): Int64 { a }\n"
    "@Deprecated[message: \"old\", since: \"1.2\", strict: true]\n"
    "public const func f(x: Int64): Int64 {\n  let y = x + 1\n  if (y > 2) { return g(y, 3) }\n  g(b: 1, a: y)\n}\n";

// A failed load is only recorded as a failure here and does not end the test; F() relies on the
// load having succeeded and on f being a function. Each test builds its own, so changes to the
// tree stay within that test.
struct Fixture {
    TempDir dir;
    Loaded loaded;
    Fixture() { EXPECT_TRUE(loaded.Load(dir.Write("p.qvo", BODY))) << loaded.Errors(); }
    FuncDecl& F() { return *dynamic_cast<FuncDecl*>(loaded.Find("f")); }
};

// Records a node's kind before its children are visited, so the root comes first. Since nothing is
// skipped, other tests take the size of the result as the number of nodes under the root.
std::vector<ASTKind> Kinds(Ptr<Node> root)
{
    std::vector<ASTKind> kinds;
    Walker(root, [&](Ptr<Node> n) {
        kinds.push_back(n->astKind);
        return VisitAction::WALK_CHILDREN;
    }).Walk();
    return kinds;
}

TEST(Walker, VisitsEveryNodeOnceInChildOrderAndRunsThePostVisitor)
{
    Fixture fx;
    int pre = 0;
    int post = 0;
    ConstWalker(
        Ptr<const Node>(&fx.F()),
        [&](Ptr<const Node>) {
            ++pre;
            return VisitAction::WALK_CHILDREN;
        },
        [&](Ptr<const Node>) {
            ++post;
            return VisitAction::WALK_CHILDREN;
        })
        .Walk();
    // A loose lower bound, so that the comparison after it cannot pass on a walk that hardly went
    // anywhere; equal counts mean that each node entered was also left.
    EXPECT_GT(pre, 15);
    EXPECT_EQ(pre, post);
    auto kinds = Kinds(Ptr<Node>(&fx.F()));
    EXPECT_EQ(kinds.front(), ASTKind::FUNC_DECL);
    // The annotation is the first child visited, ahead of the parameters and the body.
    EXPECT_EQ(kinds[1], ASTKind::ANNOTATION);
}

TEST(Walker, SkipAndStop)
{
    Fixture fx;
    int visited = 0;
    bool inBody = false;
    Walker(Ptr<Node>(&fx.F()), [&](Ptr<Node> n) {
        ++visited;
        // Parameter lists hang below the function body, so one turns up only if SKIP_CHILDREN on
        // the body was not obeyed.
        inBody = inBody || n->astKind == ASTKind::FUNC_PARAM_LIST;
        return n->astKind == ASTKind::FUNC_BODY ? VisitAction::SKIP_CHILDREN : VisitAction::WALK_CHILDREN;
    }).Walk();
    EXPECT_FALSE(inBody);
    EXPECT_LT(static_cast<std::size_t>(visited), Kinds(Ptr<Node>(&fx.F())).size());
    visited = 0;
    Walker(Ptr<Node>(&fx.F()), [&](Ptr<Node>) {
        ++visited;
        return VisitAction::STOP_NOW;
    }).Walk();
    // Stopping at the root still counts the root itself, hence 1 and not 0.
    EXPECT_EQ(visited, 1);
}

// The walker hands a null root to the visitor instead of returning early, so a visitor that may
// get one has to test it. Reading through the null Ptr throws, and the exception passes out of
// Walk.
TEST(Walker, NullRootReachesTheVisitor)
{
    bool sawNull = false;
    Walker(Ptr<Node>(), [&](Ptr<Node> n) {
        sawNull = !n;
        return VisitAction::WALK_CHILDREN;
    }).Walk();
    EXPECT_TRUE(sawNull);
    EXPECT_THROW(Walker(Ptr<Node>(),
                        [](Ptr<Node> n) {
                            n->tag = 1;
                            return VisitAction::WALK_CHILDREN;
                        })
                     .Walk(),
                 Quorvel::NullPointerException);
}

TEST(Cloner, CopyHasTheSameStructureAndTargetsAndTheCallbackSeesEveryNode)
{
    Fixture fx;
    Ptr<Block> block(fx.F().funcBody->body.get());
    int calls = 0;
    OwnedPtr<Block> copy = ASTCloner::Clone(block, [&](Node& src, Node& dst) {
        ++calls;
        EXPECT_EQ(src.astKind, dst.astKind);
        EXPECT_NE(&src, &dst);
        // Uses of the local y are included: even though its declaration lies inside the copied
        // block, a copied reference has the source's target at the moment the callback runs.
        EXPECT_EQ(src.GetTarget(), dst.GetTarget());
    });
    ASSERT_TRUE(copy);
    EXPECT_EQ(ASTHasher::Serialise(Ptr<const Node>(copy.get())), ASTHasher::Serialise(Ptr<const Node>(block.get())));
    // Compared with the walker's count, so cloner and walker must agree on what the nodes of a
    // block are.
    EXPECT_EQ(static_cast<std::size_t>(calls), Kinds(Ptr<Node>(block.get())).size());
    EXPECT_EQ(ASTCloner::CloneWithRearrange(Ptr<Node>(), DefaultVisitFunc), nullptr);
}

TEST(Cloner, RewritingTheCopyLeavesTheSourceAlone)
{
    Fixture fx;
    Ptr<Block> block(fx.F().funcBody->body.get());
    std::uint64_t before = ASTHasher::BodyHash(Ptr<const Node>(block.get()));
    OwnedPtr<Block> copy = ASTCloner::Clone(block, [](Node&, Node& dst) {
        // Matches the arguments of g(y, 3) only; those of the other call already have names.
        if (auto* arg = dynamic_cast<FuncArg*>(&dst); arg && arg->name.Empty()) {
            arg->name = std::string("ab");
        }
    });
    EXPECT_NE(ASTHasher::BodyHash(Ptr<const Node>(copy.get())), before);
    // The hash is computed again from the source tree, so an argument shared between source and
    // copy would show up as a changed value.
    EXPECT_EQ(ASTHasher::BodyHash(Ptr<const Node>(block.get())), before);
}

TEST(Hasher, IgnoresPositionsAndTargetsButNotNames)
{
    Fixture fx;
    Ptr<Block> block(fx.F().funcBody->body.get());
    OwnedPtr<Block> copy = ASTCloner::Clone(block, [](Node&, Node& dst) {
        // Every copied node gets a position it did not have, and every reference loses its target,
        // yet the hash must stay equal. That names do count is shown by the rewriting test before
        // this one.
        dst.begin = Quorvel::Position(9, 99, 99);
        if (auto* ref = dynamic_cast<RefExpr*>(&dst)) {
            ref->ref.target = nullptr;
        }
    });
    EXPECT_EQ(ASTHasher::BodyHash(Ptr<const Node>(copy.get())), ASTHasher::BodyHash(Ptr<const Node>(block.get())));
    EXPECT_EQ(ASTHasher::BodyHash(nullptr), ASTHasher::BodyHash(nullptr));
}

TEST(Deprecated, ArgumentsAreRead)
{
    Fixture fx;
    std::string message;
    std::string since;
    bool strict = false;
    ExtractArgumentsOfDeprecatedAnno(Ptr<const Annotation>(fx.F().annotations[0].get()), message, since, strict);
    EXPECT_EQ(message, "old");
    EXPECT_EQ(since, "1.2");
    EXPECT_TRUE(strict);
    // A null annotation is accepted and leaves strict as the previous call set it.
    ExtractArgumentsOfDeprecatedAnno(nullptr, message, since, strict);
    EXPECT_TRUE(strict);
}

TEST(Targets, CallsAndReferencesResolve)
{
    Fixture fx;
    Decl* g = fx.loaded.Find("g");
    std::vector<Node*> calls;
    Walker(Ptr<Node>(&fx.F()), [&](Ptr<Node> n) {
        if (n->astKind == ASTKind::CALL_EXPR) {
            calls.push_back(n.get());
        }
        return VisitAction::WALK_CHILDREN;
    }).Walk();
    ASSERT_EQ(calls.size(), 2u);
    for (Node* c : calls) {
        // The positional and the named call both lead to the one declaration of g.
        EXPECT_EQ(c->GetTarget().get(), g);
    }
}

} // namespace
