// Canonical texts and queries of the nominal and composite semantic types.
#include <set>

#include <gtest/gtest.h>

#include "quorvel/ast/decl.h"
#include "quorvel/ast/ty_basic.h"
#include "quorvel/ast/ty_composite.h"
#include "quorvel/ast/ty_nominal.h"

namespace {

using namespace Quorvel::AST;

// One set of types as a type manager would build them for one compiler instance.
struct World {
    // The nominal types below are built on the addresses of these declarations, and the composite
    // types on the addresses of sibling types. A World is therefore used in place: a copied
    // func.retTy would still point at the shape of the World it came from.
    ClassDecl objectDecl, shapeDecl, boxDecl;
    InterfaceDecl toStringDecl;
    StructDecl pointDecl;
    EnumDecl optionDecl;
    TypeAliasDecl aliasDecl;
    GenericParamDecl tDecl;
    PrimitiveTy int64{TypeKind::INT64};
    PrimitiveTy boolTy{TypeKind::BOOLEAN};
    ClassTy object{&objectDecl, "Object"};
    ClassTy shape{&shapeDecl, "geo:Shape"};
    // The owner's name and the parameter's own name are given separately and joined with a dot in
    // the text, as in "Generics-geo:Box.T".
    GenericsTy t{&tDecl, "geo:Box", "T"};
    ClassTy boxOfT{&boxDecl, "geo:Box", {&t}};
    ClassTy boxOfInt{&boxDecl, "geo:Box", {&int64}};
    InterfaceTy toString{&toStringDecl, "ToString"};
    StructTy point{&pointDecl, "geo:Point"};
    EnumTy optionInt{&optionDecl, "Option", {&int64}};
    TypeAliasTy alias{&aliasDecl, "geo:Size"};
    FuncTy func{{&int64, &boolTy}, &shape};
    // Parameters and result equal those of func. Only the third argument differs, and it wraps the
    // whole text in "CFunc<...>".
    FuncTy cfunc{{&int64, &boolTy}, &shape, true};
    FuncTy noParams{{}, &int64};
    FuncTy generic{{&t}, &int64};
    TupleTy pair{{&int64, &point}};
};

TEST(TyText, CanonicalTexts)
{
    World w;
    struct {
        // Each row refers to a member of w and copies nothing, so w has to be declared before the
        // table and outlive it.
        const Ty& ty;
        const char* text;
    } const table[] = {
        {w.object, "Class-Object"},
        {w.shape, "Class-geo:Shape"},
        {w.boxOfT, "Class-geo:Box<Generics-geo:Box.T>"},
        {w.boxOfInt, "Class-geo:Box<Int64>"},
        {w.toString, "Interface-ToString"},
        {w.point, "Struct-geo:Point"},
        {w.optionInt, "Enum-Option<Int64>"},
        {w.alias, "TypeAlias-geo:Size"},
        {w.func, "(Int64, Bool) -> Class-geo:Shape"},
        {w.cfunc, "CFunc<(Int64, Bool) -> Class-geo:Shape>"},
        {w.noParams, "() -> Int64"},
        {w.pair, "Tuple<Int64, Struct-geo:Point>"},
        {w.t, "Generics-geo:Box.T"},
    };
    std::set<std::string> texts;
    for (const auto& row : table) {
        EXPECT_EQ(Ty::ToString(&row.ty), row.text);
        texts.insert(Ty::ToString(&row.ty));
    }
    // The set drops duplicates, so the sizes agree only if all 13 rows have different texts. Two
    // types sharing one text would leave 12.
    EXPECT_EQ(texts.size(), std::size(table));
}

TEST(TyText, SameTypeInAnotherInstanceHasTheSameText)
{
    World a;
    World b;
    // The Int64 argument also comes from the type's own World, so equal texts below cannot result
    // from shared pointers.
    EXPECT_NE(&a.boxOfInt, &b.boxOfInt);
    EXPECT_EQ(a.boxOfInt.String(), b.boxOfInt.String());
    EXPECT_EQ(a.cfunc.String(), b.cfunc.String());
    // Both shapes read "Class-geo:Shape" yet compare unequal. Across instances the text is what
    // matches, not operator==.
    EXPECT_FALSE(a.shape == b.shape);
}

TEST(TyText, Queries)
{
    World w;
    EXPECT_TRUE(w.shape.IsClass());
    EXPECT_TRUE(w.shape.IsClassLike());
    EXPECT_TRUE(w.toString.IsInterface());
    EXPECT_TRUE(w.point.IsStruct());
    EXPECT_TRUE(w.func.IsFunc());
    EXPECT_TRUE(w.cfunc.IsCFunc());
    EXPECT_FALSE(w.func.IsCFunc());
    EXPECT_EQ(w.alias.kind, TypeKind::TYPE_ALIAS);
    // The numbers themselves are pinned here. Adding or moving an enumerator so that these values
    // shift fails these four lines, while the checks by name would still pass.
    EXPECT_EQ(static_cast<int>(w.func.kind), 22);
    EXPECT_EQ(static_cast<int>(w.shape.kind), 28);
    EXPECT_EQ(static_cast<int>(w.toString.kind), 29);
    EXPECT_EQ(static_cast<int>(w.alias.kind), 30);
    // The generic parameter is found inside a type argument here, and inside a parameter list for
    // w.generic below.
    EXPECT_TRUE(w.boxOfT.HasGeneric());
    EXPECT_FALSE(w.boxOfInt.HasGeneric());
    EXPECT_TRUE(w.generic.HasGeneric());
    EXPECT_FALSE(w.func.HasGeneric());
    EXPECT_EQ(w.func.paramTys.size(), 2u);
    EXPECT_EQ(w.func.retTy, &w.shape);
}

TEST(TyText, DeclarationBehindNominalTypesOnly)
{
    World w;
    EXPECT_EQ(Ty::GetDeclOfTy<Decl>(&w.shape), &w.shapeDecl);
    EXPECT_EQ(Ty::GetDeclOfTy<ClassDecl>(&w.shape), &w.shapeDecl);
    // The template argument also filters: a class type asked for a StructDecl gives null, not a
    // wrongly cast pointer.
    EXPECT_EQ(Ty::GetDeclOfTy<StructDecl>(&w.shape), nullptr);
    EXPECT_EQ(Ty::GetDeclPtrOfTy<Decl>(&w.point), &w.pointDecl);
    EXPECT_EQ(Ty::GetDeclPtrOfTy<EnumDecl>(&w.optionInt), &w.optionDecl);
    EXPECT_EQ(Ty::GetDeclOfTy<Decl>(&w.func), nullptr);
    // An alias does have a declaration, but this query answers null for it. It has to be read from
    // declPtr, as the check below does.
    EXPECT_EQ(Ty::GetDeclOfTy<Decl>(&w.alias), nullptr);
    EXPECT_EQ(Ty::GetDeclOfTy<Decl>(nullptr), nullptr);
    EXPECT_EQ(w.alias.declPtr, &w.aliasDecl);
    EXPECT_EQ(w.t.decl, &w.tDecl);
}

} // namespace
