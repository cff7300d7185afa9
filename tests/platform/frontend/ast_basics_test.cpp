// Pointers, attribute sets, kind words, casts by kind, the arena and nodes made outside it.
#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "quorvel/basic/node_arena.h"

namespace {

using namespace Quorvel;
using namespace Quorvel::AST;

// Exercises the small building blocks the syntax tree rests on, each test with objects of its own.
// Ownership is the thread through many of them: MakeOwned puts a node on the heap unless a
// NodeArena::Scope is active, the node records which in inArena, and an OwnedPtr can let go of
// either kind. Several tests fix exact numbers, words or addresses, so a change to an enumeration
// or to the arena's layout shows up here first.
TEST(AstBasics, FollowingANullPointerThrows)
{
    Ptr<Decl> none;
    EXPECT_THROW((void)none->identifier, NullPointerException);
    EXPECT_THROW((void)*none, NullPointerException);
    OwnedPtr<Block> noBlock;
    EXPECT_THROW((void)noBlock->body, NullPointerException);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.get(), nullptr);
}

TEST(AstBasics, AttributeSetIsEmptyUntilABitIsSet)
{
    AttributePack attrs;
    EXPECT_TRUE(attrs.Empty());
    EXPECT_FALSE(attrs.TestAttr(Attribute::GLOBAL));
    // Clearing a bit that was never set must not make the set count as filled.
    attrs.SetAttr(Attribute::PUBLIC, false);
    EXPECT_TRUE(attrs.Empty());
    attrs.SetAttr(Attribute::C);
    attrs.SetAttr(5);
    EXPECT_EQ(attrs.Words().size(), 1u);
    // Attribute C is number 43 and the other bit is given as the plain number 5; both are below 64
    // and share the first word.
    EXPECT_EQ(attrs.Words()[0], (std::uint64_t{1} << 43) | (std::uint64_t{1} << 5));
    // Bits are listed in rising order, whatever the order in which they were set.
    EXPECT_EQ(attrs.Bits(), (std::vector<unsigned int>{5, 43}));
    attrs.SetAttr(Attribute::C, false);
    EXPECT_FALSE(attrs.TestAttr(43));
}

TEST(AstBasics, AttributeSetKeepsBitsPastTheFirstWordAndCopies)
{
    AttributePack attrs;
    attrs.SetAttr(130);
    EXPECT_FALSE(attrs.Empty());
    // Bit 130 is bit 2 of the third word, since 130 = 2 * 64 + 2, so two zero words come before
    // it.
    EXPECT_EQ(attrs.Words(), (std::vector<std::uint64_t>{0, 0, std::uint64_t{1} << 2}));
    attrs.SetAttr(Attribute::PUBLIC);
    attrs.SetAttr(70);
    EXPECT_EQ(attrs.Bits(), (std::vector<unsigned int>{10, 70, 130}));
    EXPECT_FALSE(attrs.TestAttr(200));
    // Bit 200 would belong to a fourth word. Testing it reads as false and clearing it must not
    // grow the storage.
    attrs.SetAttr(200, false);
    EXPECT_EQ(attrs.Words().size(), 3u);

    AttributePack copy = attrs;
    // The copy has words of its own: clearing 70 here leaves it set there.
    attrs.SetAttr(70, false);
    EXPECT_TRUE(copy.TestAttr(70));
    EXPECT_FALSE(attrs.TestAttr(70));
    copy = attrs;
    EXPECT_EQ(copy.Bits(), (std::vector<unsigned int>{10, 130}));
    AttributePack small;
    small.SetAttr(Attribute::C);
    // Assigning a shorter set must drop the longer one's extra words, or bit 130 would survive.
    copy = small;
    EXPECT_EQ(copy.Words(), (std::vector<std::uint64_t>{std::uint64_t{1} << 43}));
}

// AttributePack uses these numbers as bit positions, so renumbering an attribute moves its bit.
// Annotation kinds are counted separately: FROZEN and UNSAFE are both 22.
TEST(AstBasics, AttributeNumbersAreFixed)
{
    EXPECT_EQ(static_cast<int>(Attribute::GLOBAL), 4);
    EXPECT_EQ(static_cast<int>(Attribute::STATIC), 9);
    EXPECT_EQ(static_cast<int>(Attribute::PUBLIC), 10);
    EXPECT_EQ(static_cast<int>(Attribute::PRIVATE), 11);
    EXPECT_EQ(static_cast<int>(Attribute::PROTECTED), 12);
    EXPECT_EQ(static_cast<int>(Attribute::INTERNAL), 14);
    EXPECT_EQ(static_cast<int>(Attribute::ABSTRACT), 17);
    EXPECT_EQ(static_cast<int>(Attribute::SEALED), 18);
    EXPECT_EQ(static_cast<int>(Attribute::OPEN), 19);
    EXPECT_EQ(static_cast<int>(Attribute::UNSAFE), 22);
    EXPECT_EQ(static_cast<int>(Attribute::MUT), 23);
    EXPECT_EQ(static_cast<int>(Attribute::CONSTRUCTOR), 31);
    EXPECT_EQ(static_cast<int>(Attribute::ENUM_CONSTRUCTOR), 32);
    EXPECT_EQ(static_cast<int>(Attribute::C), 43);
    EXPECT_EQ(static_cast<int>(AnnotationKind::DEPRECATED), 21);
    EXPECT_EQ(static_cast<int>(AnnotationKind::FROZEN), 22);
}

TEST(AstBasics, KindWords)
{
    // The words are compared exactly, including the star in "*decl" and the leading blank in "
    // func_body", so tidying such a spelling breaks the test.
    struct {
        ASTKind kind;
        int number;
        const char* word;
    } const table[] = {
        {ASTKind::FUNC_DECL, 4, "func_decl"},
        {ASTKind::CLASS_DECL, 7, "class_decl"},
        {ASTKind::INTERFACE_DECL, 8, "interface_decl"},
        {ASTKind::EXTEND_DECL, 9, "extend_decl"},
        {ASTKind::ENUM_DECL, 10, "enum_decl"},
        {ASTKind::STRUCT_DECL, 11, "struct_decl"},
        {ASTKind::TYPE_ALIAS_DECL, 12, "type_alias_decl"},
        {ASTKind::PRIMARY_CTOR_DECL, 13, "primary_ctor_decl"},
        {ASTKind::VAR_DECL, 15, "var_decl"},
        {ASTKind::PROP_DECL, 16, "prop_decl"},
        {ASTKind::DECL, 2, "*decl"},
        {ASTKind::CALL_EXPR, 49, "call_expr"},
        {ASTKind::REF_EXPR, 52, "ref_expr"},
        {ASTKind::FUNC_PARAM_LIST, 99, "func_param_list"},
        {ASTKind::FUNC_BODY, 100, " func_body"},
        {ASTKind::IMPORT_SPEC, 106, "import_spec"},
        {ASTKind::PACKAGE, 108, "package"},
        {ASTKind::NODE, 113, "node"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(static_cast<int>(row.kind), row.number);
        EXPECT_EQ(ASTKindWord(row.kind), row.word);
    }
    // Numbers past NODE, which is 113, have no word and give an empty text instead of reading
    // beyond the known kinds.
    EXPECT_EQ(ASTKindWord(static_cast<ASTKind>(114)), "");
    EXPECT_EQ(ASTKindWord(static_cast<ASTKind>(255)), "");
}

TEST(AstBasics, NodesMadeOutsideAnArenaLiveOnTheHeap)
{
    auto func = MakeOwned<FuncDecl>();
    EXPECT_EQ(func->astKind, ASTKind::FUNC_DECL);
    // No scope is active here, so the node must come from the heap.
    EXPECT_FALSE(func->inArena);
    EXPECT_EQ(func->begin, INVALID_POSITION);
    EXPECT_TRUE(func->attributes.Empty());
    func->funcBody = MakeOwned<FuncBody>();
    func->funcBody->paramLists.push_back(MakeOwned<FuncParamList>());
    auto var = MakeOwned<VarDecl>();
    var->initializer = MakeOwned<LitConstExpr>();
    EXPECT_FALSE(var->IsConst());
    // Dropping the root also destroys the body and the parameter list it owns. Nothing is compared
    // afterwards; a wrong release would show as a crash or in a memory checker.
    func.reset();
    var.reset();
}

TEST(AstBasics, ArenaHandsOutAlignedBlocksInIncreasingOrder)
{
    // On a base aligned to 16 the blocks start at offsets 0, 8, 16 and 24: the first takes 3 bytes
    // and is padded to 8, the third uses the default alignment of 16, and the last ends at 48,
    // which is what GetUsed must report.
    NodeArena arena(NodeArena::MIN_CAPACITY);
    auto at = [](void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::uintptr_t a = at(arena.Allocate(3, 8));
    std::uintptr_t b = at(arena.Allocate(8, 8));
    std::uintptr_t c = at(arena.Allocate(1));
    std::uintptr_t d = at(arena.Allocate(24, 8));
    EXPECT_EQ(a % 8, 0u);
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(c % 16, 0u);
    EXPECT_GT(c, b);
    EXPECT_EQ(d % 8, 0u);
    EXPECT_GT(d, c);
    // Everything handed out so far lies in the used part of the range.
    EXPECT_EQ(a, at(const_cast<void*>(arena.GetBase())));
    EXPECT_EQ(d + 24, at(const_cast<void*>(arena.GetBase())) + arena.GetUsed());
    // Alignments that are no power of two up to 16 are taken as 16.
    EXPECT_EQ(at(arena.Allocate(1, 3)) % 16, 0u);
    EXPECT_EQ(at(arena.Allocate(1, 64)) % 16, 0u);
    // Blocks have already been taken, so a request for the full minimum capacity cannot fit any
    // more.
    EXPECT_THROW((void)arena.Allocate(NodeArena::MIN_CAPACITY), ArenaExhausted);
    // The largest possible size must be refused as well, and not wrap to a small number when it is
    // added to the used count.
    EXPECT_THROW((void)arena.Allocate(~std::size_t{0}, 8), ArenaExhausted);
}

TEST(AstBasics, ArenaPartsLieInOrderInsideTheirArena)
{
    NodeArena arena(NodeArena::MIN_CAPACITY);
    auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const std::uintptr_t before = at(arena.Allocate(5));
    NodeArena first = arena.Part(1024);
    NodeArena second = arena.Part(512);
    const std::uintptr_t after = at(arena.Allocate(8, 8));
    // Parts are handed out like blocks: above what came before, below what comes after.
    EXPECT_GT(at(first.GetBase()), before);
    // The first part's 1024 bytes are set aside as a whole when it is made, so the second begins
    // right behind them although nothing has been used yet.
    EXPECT_EQ(at(second.GetBase()), at(first.GetBase()) + 1024);
    EXPECT_GE(after, at(second.GetBase()) + 512);
    EXPECT_EQ(at(first.GetBase()) % NodeArena::MAX_ALIGNMENT, 0u);
    // A part hands out its own range only, in increasing order, then is exhausted.
    const std::uintptr_t x = at(first.Allocate(1000, 8));
    EXPECT_EQ(x, at(first.GetBase()));
    // Only 24 of the 1024 bytes are left. The part throws although its parent still has room,
    // because it does not borrow from it.
    EXPECT_THROW((void)first.Allocate(100, 8), ArenaExhausted);
    // The second part is not affected by the first one running out.
    EXPECT_EQ(at(second.Allocate(16)), at(second.GetBase()));
    EXPECT_THROW((void)arena.Part(NodeArena::MIN_CAPACITY), ArenaExhausted);
    // A moved part keeps the range; the parts unmap nothing when they go.
    NodeArena moved(std::move(second));
    // The 16 bytes taken before the move still count, so the next block lies above the base and
    // not on it.
    EXPECT_GT(at(moved.Allocate(16)), at(moved.GetBase()));
}

TEST(AstBasics, NodesMadeInAnArenaFollowEachOtherAndDeleteQuietly)
{
    // The arena is declared before the nodes and so destroyed after them; in the other order the
    // pointers would release nodes whose memory is already gone.
    NodeArena arena;
    std::vector<OwnedPtr<Node>> nodes;
    {
        // MakeOwned draws from this arena only while the scope lives. The nodes stay valid after
        // it ends, since the arena owns their memory.
        NodeArena::Scope scope(arena);
        nodes.push_back(MakeOwned<RefType>());
        nodes.push_back(MakeOwned<LitConstExpr>());
        nodes.push_back(MakeOwned<FuncParam>());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nodes[i].get()) % alignof(Node), 0u);
        EXPECT_TRUE(nodes[i]->inArena);
        if (i > 0) {
            EXPECT_LT(nodes[i - 1].get(), nodes[i].get());
        }
    }
    // No header between nodes: each begins where the one before ends.
    auto at = [](const Node* n) { return reinterpret_cast<std::uintptr_t>(n); };
    // The distance equals the size of the first node exactly, so any bookkeeping placed between
    // nodes would break this.
    EXPECT_EQ(at(nodes[1].get()) - at(nodes[0].get()), sizeof(RefType));
    EXPECT_EQ(at(nodes[2].get()) - at(nodes[1].get()), sizeof(LitConstExpr));
    std::size_t used = arena.GetUsed();
    nodes.clear();
    // Deleting the nodes gives no space back to the arena.
    EXPECT_EQ(arena.GetUsed(), used);
}

TEST(AstBasics, CastsByKindAgreeWithDynamicCast)
{
    // The nodes mix declarations, types, expressions and plain nodes, so the casts below are tried
    // both where they succeed and where they must give null. The dynamic_cast result, taken from
    // the real class, is the reference.
    std::vector<OwnedPtr<Node>> nodes;
    nodes.push_back(MakeOwned<ClassDecl>());
    nodes.push_back(MakeOwned<EnumDecl>());
    nodes.push_back(MakeOwned<ExtendDecl>());
    nodes.push_back(MakeOwned<FuncParam>());
    nodes.push_back(MakeOwned<PropDecl>());
    nodes.push_back(MakeOwned<FuncDecl>());
    nodes.push_back(MakeOwned<ImportSpec>());
    nodes.push_back(MakeOwned<RefType>());
    nodes.push_back(MakeOwned<Block>());
    nodes.push_back(MakeOwned<FuncBody>());
    // A base class made with a kind no node class uses.
    nodes.push_back(MakeOwned<Decl>(ASTKind::MACRO_DECL));
    nodes.push_back(MakeOwned<Expr>(ASTKind::WILDCARD_EXPR));
    for (const auto& n : nodes) {
        Node* p = n.get();
        const Node* cp = p;
        SCOPED_TRACE(static_cast<int>(p->astKind));
        EXPECT_EQ(NodeAs<Decl>(p), dynamic_cast<Decl*>(p));
        EXPECT_EQ(NodeAs<VarDecl>(p), dynamic_cast<VarDecl*>(p));
        EXPECT_EQ(NodeAs<InheritableDecl>(p), dynamic_cast<InheritableDecl*>(p));
        EXPECT_EQ(NodeAs<FuncParam>(p), dynamic_cast<FuncParam*>(p));
        EXPECT_EQ(NodeAs<Expr>(p), dynamic_cast<Expr*>(p));
        EXPECT_EQ(NodeAs<Type>(p), dynamic_cast<Type*>(p));
        EXPECT_EQ(NodeAs<Block>(cp), dynamic_cast<const Block*>(cp));
        EXPECT_EQ(NodeAs<FuncBody>(cp), dynamic_cast<const FuncBody*>(cp));
    }
    // A null pointer is allowed and comes back as null.
    EXPECT_EQ(NodeAs<Decl>(static_cast<Node*>(nullptr)), nullptr);
}

TEST(AstBasics, PrimitiveTextsKeepAnyTextAndShareThePrimitiveNames)
{
    const struct {
        const char* text;
        // Only an exact name has a kind: both Int, a mere beginning, and Int64x, a name with one
        // letter more, give 0.
        unsigned int kind;
    } rows[] = {{"Unit", 1}, {"Int64", 5}, {"UIntNative", 12}, {"Bool", 19}, {"Int", 0}, {"Int64x", 0}, {"", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PrimitiveKindOf(row.text), row.kind);
        PrimitiveType a;
        PrimitiveType b;
        a.str = row.text;
        // One text is assigned from a character pointer and the other from a std::string, so both
        // ways must lead to the same shared copy.
        b.str = std::string(row.text);
        EXPECT_EQ(a.ToString(), row.text);
        EXPECT_EQ(a.str.empty(), row.text[0] == '\0');
        // Equal texts are one shared copy, whether a primitive's name or not.
        EXPECT_EQ(&a.str.Str(), &b.str.Str());
        PrimitiveType copy;
        copy.str = a.str;
        EXPECT_EQ(copy.str, row.text);
    }
    EXPECT_EQ(PrimitiveType().ToString(), "");
}

TEST(AstBasics, RareListsReadLikeTheirVectorsEmptyOrNot)
{
    RareList<OwnedPtr<Annotation>> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.begin(), list.end());
    // An empty list still gives a vector to read, so callers need no special case before they
    // loop.
    EXPECT_TRUE(list.Items().empty());
    EXPECT_THROW((void)list.at(0), std::out_of_range);
    list.push_back(MakeOwned<Annotation>());
    list.emplace_back(MakeOwned<Annotation>())->kind = AnnotationKind::FROZEN;
    // This must stop the test on failure, because the lines below index both elements.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back()->kind, AnnotationKind::FROZEN);
    EXPECT_EQ(list.at(1).get(), list[1].get());
    EXPECT_THROW((void)list.at(2), std::out_of_range);
    // Items and begin refer to the same stored elements, not to a copy.
    EXPECT_EQ(&list.Items()[0], list.begin());
    EXPECT_EQ(list.end() - list.begin(), 2);
    // Assigning an empty vector drops both annotations, and the list reads as empty again.
    list = std::vector<OwnedPtr<Annotation>>{};
    EXPECT_TRUE(list.empty());
    std::vector<OwnedPtr<Annotation>> one;
    one.push_back(MakeOwned<Annotation>());
    list = std::move(one);
    EXPECT_EQ(list.size(), 1u);
    list.clear();
    EXPECT_TRUE(list.empty());
}

TEST(AstBasics, SrcIdentifierRawText)
{
    SrcIdentifier plain("a", {}, {}, false);
    SrcIdentifier raw("a", {}, {}, true);
    EXPECT_EQ(plain.GetRawText(), "a");
    EXPECT_EQ(raw.GetRawText(), "`a`");
    // Assigning a string replaces the text. Val and the stream output give it without the
    // backquotes that GetRawText adds.
    raw = std::string("b");
    EXPECT_EQ(raw.Val(), "b");
    std::ostringstream out;
    out << raw;
    EXPECT_EQ(out.str(), "b");
}

} // namespace

namespace {

TEST(AstBasics, PointersCompareAndOrderByAddress)
{
    using namespace Quorvel;
    using namespace Quorvel::AST;
    // Where the two locals lie in memory is up to the compiler, so the tests below never assume
    // which address is lower.
    FuncDecl a;
    VarDecl b;
    Ptr<Decl> pa = &a;
    Ptr<Decl> pb = &b;
    Ptr<Node> na = &a;
    Decl* raw = &a;
    EXPECT_TRUE(pa == raw);
    EXPECT_TRUE(raw == pa);
    EXPECT_TRUE(na == pa);
    EXPECT_TRUE(pa != pb);
    EXPECT_FALSE(pa == nullptr);
    EXPECT_TRUE(Ptr<Decl>() == nullptr);
    // std::less is the yardstick because it orders pointers to unrelated objects consistently,
    // which the built-in comparison does not promise.
    EXPECT_EQ(pa < pb, std::less<Decl*>{}(&a, &b));
    std::set<Ptr<Decl>> ordered{pb, pa};
    EXPECT_EQ(*ordered.begin(), std::min(pa.get(), pb.get(), std::less<Decl*>{}));
    std::unordered_set<Ptr<Decl>> hashed{pa, pb, pa};
    // The first pointer is inserted twice; equal pointers must hash alike, so two entries remain.
    EXPECT_EQ(hashed.size(), 2u);
    OwnedPtr<Decl> owned = MakeOwned<FuncDecl>();
    Ptr<Decl> fromOwned = owned;
    EXPECT_TRUE(fromOwned == owned.get());
    // Making a Ptr from the owner does not take the node away from it.
    EXPECT_FALSE(owned == nullptr);
    EXPECT_TRUE(pa && !Ptr<Decl>());
}

} // namespace
