// The front-end pieces the checker's start-up relies on: path helpers, colours, fixed types.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quorvel/ast/ty_basic.h"
#include "quorvel/basic/color.h"
#include "quorvel/basic/file_util.h"
#include "quorvel/sema/type_manager.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace Quorvel;
using namespace Quorvel::AST;
namespace fs = std::filesystem;
using QvTest::TempDir;

// Symbolic links and "." or ".." steps must both collapse to one canonical path, so two spellings
// of a directory compare equal as strings.
TEST(FileUtilTest, GetAbsPathResolvesLinksAndDots)
{
    TempDir dir;
    fs::create_directory(dir.path / "real");
    fs::create_directory_symlink(dir.path / "real", dir.path / "link");
    // The expected path is canonicalised too, because the temporary directory may itself sit
    // behind a link; a plain join of dir.path and "real" could then differ from the resolved
    // result.
    std::string expected = fs::canonical(dir.path / "real").string();
    EXPECT_EQ(FileUtil::GetAbsPath((dir.path / "link").string()), expected);
    EXPECT_EQ(FileUtil::GetAbsPath((dir.path / "real" / ".." / "real" / ".").string()), expected);
}

// Failure is reported by an empty string, not an exception, so a caller has to test for "" before
// using the path.
TEST(FileUtilTest, GetAbsPathIsEmptyOnFailure)
{
    TempDir dir;
    EXPECT_EQ(FileUtil::GetAbsPath(""), "");
    EXPECT_EQ(FileUtil::GetAbsPath((dir.path / "missing").string()), "");
    // Creating the link succeeds though its target does not exist. The link itself is present, so
    // this case shows that the target decides the outcome.
    fs::create_directory_symlink(dir.path / "nowhere", dir.path / "dangling");
    EXPECT_EQ(FileUtil::GetAbsPath((dir.path / "dangling").string()), "");
}

TEST(FileUtilTest, GetAbsPathOfRelativePathIsAbsolute)
{
    std::string cwd = fs::current_path().string();
    EXPECT_EQ(FileUtil::GetAbsPath("."), fs::canonical(cwd).string());
}

// Empty segments are dropped wherever they stand and the order of the others is kept. ":/a::/b:"
// splits at its four colons into "", "/a", "", "/b", "" and leaves two paths. Relative entries
// stay relative, and neither a space nor '=' separates.
TEST(FileUtilTest, SplitEnvironmentPaths)
{
    struct Case {
        std::string value;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"", {}},
        {"/a", {"/a"}},
        {"/a:/b/c", {"/a", "/b/c"}},
        {":/a::/b:", {"/a", "/b"}},
        {":::", {}},
        {"rel/dir:/abs", {"rel/dir", "/abs"}},
        {"/with space:/x=y", {"/with space", "/x=y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileUtil::SplitEnvironmentPaths(c.value), c.paths) << "value '" << c.value << "'";
    }
}

// Callers address colours by index, so the order is part of the contract: 0 resets, 1 is bright,
// and 2 to 9 hold the codes 30 to 37, so index 3 gives 31. Index 10 sets foreground and background
// in one sequence.
TEST(ColorSingletonTest, ElevenFixedSgrSequences)
{
    const char* expected[] = {"\x1b[0m",  "\x1b[1m",  "\x1b[30m", "\x1b[31m", "\x1b[32m",   "\x1b[33m",
                              "\x1b[34m", "\x1b[35m", "\x1b[36m", "\x1b[37m", "\x1b[30;47m"};
    // Ties the table's length to COUNT at compile time; without it the loop could read past the
    // end of expected.
    static_assert(std::size(expected) == ColorSingleton::COUNT);
    auto& colors = ColorSingleton::getInstance();
    EXPECT_EQ(&colors, &ColorSingleton::getInstance());
    for (std::size_t i = 0; i < ColorSingleton::COUNT; ++i) {
        EXPECT_EQ(colors.Get(i), expected[i]) << "index " << i;
    }
    // COUNT is the first index past the end, so this checks the exact boundary.
    EXPECT_THROW(colors.Get(ColorSingleton::COUNT), std::out_of_range);
}

TEST(StaticTypesTest, FieldsOfTheFixedObjects)
{
    struct Row {
        const Ty* ty;
        TypeKind kind;
        const char* name;
        bool invalid;
    };
    const Row rows[] = {
        {&TypeManager::theInvalidTy, TypeKind::INVALID, "", true},
        {&TypeManager::theAnyTy, TypeKind::ANY, "", false},
        {&TypeManager::theQuestTy, TypeKind::QUEST, "", false},
        {&TypeManager::theCStringTy, TypeKind::CSTRING, "CString", false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.ty->kind, r.kind);
        EXPECT_EQ(r.ty->name, r.name);
        EXPECT_EQ(r.ty->invalid, r.invalid);
        EXPECT_FALSE(r.ty->marked);
        EXPECT_TRUE(r.ty->typeArgs.empty());
        EXPECT_FALSE(r.ty->IsCFunc());
    }
    // The numbers are written out because tables elsewhere are keyed by them; an enumerator
    // inserted before one of these shifts it and fails here.
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::INVALID), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::CSTRING), 27u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::ANY), 32u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::QUEST), 35u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::FUNC), 22u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::CLASS), 28u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::INTERFACE), 29u);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeKind::TYPE_ALIAS), 30u);
}

// The text need not come from the name: theAnyTy has an empty name yet prints "Any". The calls
// qualified with Ty:: pick the base version, so the invalid and the quest type must print just
// what the base prints. A null pointer gives an empty text.
TEST(StaticTypesTest, Texts)
{
    EXPECT_EQ(TypeManager::theAnyTy.String(), "Any");
    EXPECT_EQ(TypeManager::theCStringTy.String(), "CString");
    EXPECT_EQ(TypeManager::theCStringTy.String(), TypeManager::theCStringTy.name);
    EXPECT_EQ(TypeManager::theInvalidTy.String(), TypeManager::theInvalidTy.Ty::String());
    EXPECT_EQ(TypeManager::theQuestTy.String(), TypeManager::theQuestTy.Ty::String());
    EXPECT_EQ(Ty::ToString(&TypeManager::theAnyTy), "Any");
    EXPECT_EQ(Ty::ToString(nullptr), "");
}

// Index i holds kind i + 1, since kind 0 is INVALID; the 19 entries therefore cover kinds 1 to 19,
// and NOTHING, kind 18, sits at index 17. A kind outside that range has no entry and the lookup
// gives null.
TEST(StaticTypesTest, PrimitiveList)
{
    const auto& tys = TypeManager::primitiveTys;
    ASSERT_EQ(tys.size(), 19u);
    for (std::size_t i = 0; i < tys.size(); ++i) {
        const PrimitiveTy& ty = tys[i];
        EXPECT_EQ(static_cast<std::size_t>(ty.kind), i + 1);
        EXPECT_EQ(typeid(ty), typeid(PrimitiveTy)) << "index " << i;
        EXPECT_EQ(ty.bitness, 64u);
        EXPECT_TRUE(ty.name.empty());
        EXPECT_TRUE(ty.typeArgs.empty());
        EXPECT_FALSE(ty.invalid);
        EXPECT_FALSE(ty.marked);
        EXPECT_TRUE(ty.IsPrimitive());
        EXPECT_FALSE(ty.IsCFunc());
        EXPECT_EQ(ty.String(), ty.Ty::String());
        // Compares addresses: types are equal only by identity, so the lookup has to return the
        // list's own element and not an equal-looking copy.
        EXPECT_EQ(TypeManager::GetPrimitiveTy(ty.kind), &ty);
    }
    EXPECT_EQ(tys[17].kind, TypeKind::NOTHING);
    EXPECT_EQ(tys[17].String(), NothingTy().String());
    EXPECT_EQ(TypeManager::GetPrimitiveTy(TypeKind::INVALID), nullptr);
    EXPECT_EQ(TypeManager::GetPrimitiveTy(TypeKind::RAW_ARRAY), nullptr);
}

// A copy agrees in the fields checked here and is still unequal, in both directions. Code that
// compares types must therefore work on the shared objects and not on copies.
TEST(TyTest, EqualityIsIdentity)
{
    EXPECT_TRUE(TypeManager::theInvalidTy == TypeManager::theInvalidTy);
    Ty copy(TypeManager::theAnyTy);
    EXPECT_EQ(copy.kind, TypeManager::theAnyTy.kind);
    EXPECT_EQ(copy.name, TypeManager::theAnyTy.name);
    EXPECT_EQ(copy.invalid, TypeManager::theAnyTy.invalid);
    EXPECT_FALSE(copy == TypeManager::theAnyTy);
    EXPECT_FALSE(TypeManager::theAnyTy == copy);
    EXPECT_FALSE(TypeManager::primitiveTys[0] == TypeManager::primitiveTys[1]);
}

// A copy gets its own vector but the same argument pointers. Both generic types die at the inner
// brace while a and c are read after it, so a type must not delete its arguments, which here live
// on the stack.
TEST(TyTest, CopySharesTypeArguments)
{
    PrimitiveTy a(TypeKind::INT8);
    PrimitiveTy b(TypeKind::INT16);
    PrimitiveTy c(TypeKind::BOOLEAN);
    {
        Ty generic(TypeKind::CLASS, "Box");
        generic.typeArgs = {&a, &b, &c};
        Ty copy(generic);
        ASSERT_EQ(copy.typeArgs.size(), 3u);
        EXPECT_EQ(copy.typeArgs[0], &a);
        EXPECT_EQ(copy.typeArgs[1], &b);
        EXPECT_EQ(copy.typeArgs[2], &c);
        EXPECT_NE(copy.typeArgs.data(), generic.typeArgs.data());
        EXPECT_EQ(copy.String(), "Box<Int8, Int16, Bool>");
    }
    EXPECT_EQ(a.kind, TypeKind::INT8);
    EXPECT_EQ(c.String(), "Bool");
}

// Class-like means class or interface; a struct or an enum is neither.
TEST(TyTest, KindQueries)
{
    struct Row {
        TypeKind kind;
        bool cls, iface, strct, classLike, primitive, func;
    };
    const Row rows[] = {
        {TypeKind::CLASS, true, false, false, true, false, false},
        {TypeKind::INTERFACE, false, true, false, true, false, false},
        {TypeKind::STRUCT, false, false, true, false, false, false},
        {TypeKind::ENUM, false, false, false, false, false, false},
        {TypeKind::FUNC, false, false, false, false, false, true},
        {TypeKind::UNIT, false, false, false, false, true, false},
        {TypeKind::BOOLEAN, false, false, false, false, true, false},
        {TypeKind::RAW_ARRAY, false, false, false, false, false, false},
        {TypeKind::INVALID, false, false, false, false, false, false},
    };
    for (const auto& r : rows) {
        Ty ty(r.kind);
        SCOPED_TRACE(Ty::KindName(r.kind));
        EXPECT_EQ(ty.IsClass(), r.cls);
        EXPECT_EQ(ty.IsInterface(), r.iface);
        EXPECT_EQ(ty.IsStruct(), r.strct);
        EXPECT_EQ(ty.IsClassLike(), r.classLike);
        EXPECT_EQ(ty.IsPrimitive(), r.primitive);
        EXPECT_EQ(ty.IsFunc(), r.func);
    }
}

// The search is recursive: outer holds inner, which holds the parameter, two levels down. A null
// argument counts as not generic and must not be dereferenced.
TEST(TyTest, HasGenericLooksThroughTypeArguments)
{
    Ty param(TypeKind::GENERICS, "T");
    Ty inner(TypeKind::CLASS, "Inner");
    Ty outer(TypeKind::CLASS, "Outer");
    EXPECT_TRUE(param.HasGeneric());
    EXPECT_FALSE(outer.HasGeneric());
    inner.typeArgs = {&param};
    outer.typeArgs = {&TypeManager::primitiveTys[0], &inner};
    EXPECT_TRUE(outer.HasGeneric());
    outer.typeArgs = {nullptr};
    EXPECT_FALSE(outer.HasGeneric());
}

// Two separate objects with the same kind and name hash alike although == tells them apart, so an
// equal hash does not mean the same type.
TEST(TyTest, HashFollowsText)
{
    Ty a(TypeKind::CLASS, "A");
    Ty a2(TypeKind::CLASS, "A");
    Ty b(TypeKind::CLASS, "B");
    EXPECT_EQ(a.Hash(), a2.Hash());
    EXPECT_NE(a.Hash(), b.Hash());
}

} // namespace
