// The walk the rules on kept top-level declarations share: the modified pairs of one kind, in
// the order of the modified set, filtered on each side as the rule states. Reads the Diff's view;
// copies nothing.
#pragma once

#include "quorvel/ast/ast_kind.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/diff.h"

// What a side's declaration must be visible through.
enum class Reach {
    // Not tested.
    ANY,
    // Visible outside the module.
    VISIBLE,
    // Visible outside the module, or carrying attribute 21.
    VISIBLE_OR_ATTRIBUTE_21,
};

// The tests one side of a pair passes.
struct SideTest {
    // Of the walked kind (the old side always is).
    bool kind = true;
    // Carries GLOBAL.
    bool global = false;
    Reach reach = Reach::ANY;
};

// The side tests the rules use.
inline constexpr SideTest SIDE_ANY{.kind = false};
inline constexpr SideTest SIDE_OF_KIND{};
inline constexpr SideTest SIDE_GLOBAL{.global = true};
inline constexpr SideTest SIDE_VISIBLE{.reach = Reach::VISIBLE};
inline constexpr SideTest SIDE_GLOBAL_VISIBLE{.global = true, .reach = Reach::VISIBLE};
inline constexpr SideTest SIDE_GLOBAL_VISIBLE_OR_21{.global = true, .reach = Reach::VISIBLE_OR_ATTRIBUTE_21};

inline bool PassesSideTest(
    const Diff& diff, Quorvel::AST::ASTKind kind, const SideTest& test, Quorvel::Ptr<Quorvel::AST::Decl> decl)
{
    if ((test.kind && !(decl && decl->astKind == kind)) || (test.global && !IsGlobalDecl(decl))) {
        return false;
    }
    switch (test.reach) {
        case Reach::ANY: return true;
        case Reach::VISIBLE: return diff.IsVisibleOutsideModule(decl);
        case Reach::VISIBLE_OR_ATTRIBUTE_21: return diff.IsVisibleOutsideModule(decl) || HasAttribute21(decl);
    }
    return false;
}

// Calls visit(old, new) for every modified pair whose old declaration has `kind`, in the modified
// set's order, when the old one passes `oldTest` and the new one `newTest`.
template <typename Visit> void ForEachModifiedPair(
    const Diff& diff, Quorvel::AST::ASTKind kind, const SideTest& oldTest, const SideTest& newTest, Visit visit)
{
    for (const auto& [oldDecl, newDecl] : diff.ModifiedPairs(kind)) {
        if (PassesSideTest(diff, kind, oldTest, oldDecl) && PassesSideTest(diff, kind, newTest, newDecl)) {
            visit(oldDecl, newDecl);
        }
    }
}
