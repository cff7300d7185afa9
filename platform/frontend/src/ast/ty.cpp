// The base semantic type.
#include "quorvel/ast/ty.h"

#include <array>
#include <functional>

namespace Quorvel::AST {

namespace {

// Gives semantic types their default text, hash, equality and kind tests. KindName indexes this
// table with the numeric value of a TypeKind, so the entries must stay in the order of the enum.
// String() falls back on that name when the type has none of its own, and renders type arguments
// through ToString, which calls String() on each, so nested types print recursively.
constexpr std::array<const char*, 36> KIND_NAMES = {
    "Invalid", "Unit",   "Int8",      "Int16",      "Int32",   "Int64",   "IntNative", "IdealInt",   "UInt8",
    "UInt16",  "UInt32", "UInt64",    "UIntNative", "Float16", "Float32", "Float64",   "IdealFloat", "Rune",
    "Nothing", "Bool",   "RawArray",  "VArray",     "Func",    "Tuple",   "Struct",    "Enum",       "CPointer",
    "CString", "Class",  "Interface", "TypeAlias",  "Generic", "Any",     "Array",     "Initial",    "?",
};

} // namespace

Ty::Ty(TypeKind kind, std::string name) : kind(kind), name(std::move(name)) {}

// The type arguments are copied as pointers, so both objects refer to the same argument types.
Ty::Ty(const Ty& other)
    : kind(other.kind), name(other.name), typeArgs(other.typeArgs), invalid(other.invalid), marked(other.marked)
{
}

Ty::~Ty() = default;

bool Ty::IsCFunc() const
{
    return false;
}

std::string Ty::String() const
{
    std::string text = name.empty() ? KindName(kind) : name;
    if (!typeArgs.empty()) {
        text += '<';
        for (std::size_t i = 0; i < typeArgs.size(); ++i) {
            if (i != 0) {
                text += ", ";
            }
            text += ToString(typeArgs[i]);
        }
        text += '>';
    }
    return text;
}

std::size_t Ty::Hash() const
{
    // Adding the kind separates types that print alike but differ in kind. Two objects with the
    // same text and kind share a hash even though operator== tells them apart.
    return std::hash<std::string>{}(String()) * 31 + static_cast<std::size_t>(kind);
}

bool Ty::operator==(const Ty& other) const
{
    // Equality is identity: two separately built types with the same content are not equal.
    return this == &other;
}

bool Ty::IsClass() const
{
    return kind == TypeKind::CLASS;
}

bool Ty::IsInterface() const
{
    return kind == TypeKind::INTERFACE;
}

bool Ty::IsStruct() const
{
    return kind == TypeKind::STRUCT;
}

bool Ty::IsEnum() const
{
    return kind == TypeKind::ENUM;
}

bool Ty::IsClassLike() const
{
    return IsClass() || IsInterface();
}

bool Ty::IsPrimitive() const
{
    // A range test, so it depends on the primitive kinds being contiguous in the enum.
    return kind >= PRIMITIVE_KIND_FIRST && kind <= PRIMITIVE_KIND_LAST;
}

bool Ty::IsFunc() const
{
    return kind == TypeKind::FUNC;
}

bool Ty::HasGeneric() const
{
    if (kind == TypeKind::GENERICS) {
        return true;
    }
    // Looks through nested arguments at any depth. FuncTy lists its parameters and return type in
    // typeArgs, so they are covered too.
    for (const Ty* arg : typeArgs) {
        if (arg != nullptr && arg->HasGeneric()) {
            return true;
        }
    }
    return false;
}

std::string Ty::ToString(const Ty* ty)
{
    return ty == nullptr ? std::string() : ty->String();
}

std::string Ty::KindName(TypeKind kind)
{
    auto index = static_cast<std::size_t>(kind);
    return index < KIND_NAMES.size() ? KIND_NAMES[index] : "";
}

} // namespace Quorvel::AST
