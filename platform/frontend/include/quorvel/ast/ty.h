// Semantic types of the front end: the kind numbering and the base class every type derives from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::AST {

class Decl;

// Kind of a semantic type. The numbers are fixed (the checker and the mangling tables use them);
// 1 to 19 are the primitive kinds.
enum class TypeKind : std::uint32_t {
    INVALID = 0,
    UNIT = 1,
    INT8 = 2,
    INT16 = 3,
    INT32 = 4,
    INT64 = 5,
    INT_NATIVE = 6,
    IDEAL_INT = 7,
    UINT8 = 8,
    UINT16 = 9,
    UINT32 = 10,
    UINT64 = 11,
    UINT_NATIVE = 12,
    FLOAT16 = 13,
    FLOAT32 = 14,
    FLOAT64 = 15,
    IDEAL_FLOAT = 16,
    RUNE = 17,
    NOTHING = 18,
    BOOLEAN = 19,
    RAW_ARRAY = 20,
    VARRAY = 21,
    FUNC = 22,
    TUPLE = 23,
    STRUCT = 24,
    ENUM = 25,
    POINTER = 26,
    CSTRING = 27,
    CLASS = 28,
    INTERFACE = 29,
    TYPE_ALIAS = 30,
    GENERICS = 31,
    ANY = 32,
    ARRAY = 33,
    INITIAL = 34,
    QUEST = 35,
};

constexpr TypeKind PRIMITIVE_KIND_FIRST = TypeKind::UNIT;
constexpr TypeKind PRIMITIVE_KIND_LAST = TypeKind::BOOLEAN;

// The base of every semantic type. Types are compared by identity (operator==) and by their
// canonical text (ToString); derived classes refine the text and the queries.
class Ty {
public:
    TypeKind kind;
    std::string name;
    // Type arguments; the pointed-to types are not owned.
    std::vector<Ty*> typeArgs;
    // Set only for the invalid type.
    bool invalid = false;
    // A mark the type manager may set; false for every type built by this library so far.
    bool marked = false;

    explicit Ty(TypeKind kind, std::string name = {});
    // Copies kind, name, the type-argument pointers (sharing the types) and both flags.
    Ty(const Ty& other);
    Ty& operator=(const Ty&) = delete;
    virtual ~Ty();

    virtual bool IsCFunc() const;
    // Display text of the type.
    virtual std::string String() const;
    virtual std::size_t Hash() const;
    // True only for the very same object.
    virtual bool operator==(const Ty& other) const;

    virtual bool IsClass() const;
    virtual bool IsInterface() const;
    virtual bool IsStruct() const;
    virtual bool IsEnum() const;
    // Class or interface (the types that are compatible when one is a subtype of the other).
    virtual bool IsClassLike() const;
    virtual bool IsPrimitive() const;
    virtual bool IsFunc() const;
    // The type is, or has among its type arguments, a generic parameter type.
    virtual bool HasGeneric() const;

    // The declaration behind a class, interface, struct or enum type; null for other types.
    virtual Decl* GetDecl() const { return nullptr; }
    // That declaration as a T (a Decl class); null when there is none or it is no T.
    template <typename T>
    static T* GetDeclOfTy(const Ty* ty)
    {
        return ty ? dynamic_cast<T*>(ty->GetDecl()) : nullptr;
    }
    template <typename T>
    static T* GetDeclPtrOfTy(const Ty* ty)
    {
        return GetDeclOfTy<T>(ty);
    }

    // Canonical text of a type; the empty text for a null type.
    static std::string ToString(const Ty* ty);
    // The word for a kind ("Int64", "Class" ...); the empty text for an unknown number.
    static std::string KindName(TypeKind kind);
};

} // namespace Quorvel::AST
