// The fixed semantic types.
#include "quorvel/ast/ty_basic.h"

namespace Quorvel::AST {

// Fixes the kind of each built-in type and the text it prints. Types built without a name print
// the KindName of their kind through Ty::String, while AnyTy and CStringTy return a literal and so
// never show type arguments. InvalidTy also sets the inherited invalid flag.
InvalidTy::InvalidTy() : Ty(TypeKind::INVALID)
{
    invalid = true;
}

std::string InvalidTy::String() const
{
    return Ty::String();
}

AnyTy::AnyTy() : Ty(TypeKind::ANY) {}

std::string AnyTy::String() const
{
    return "Any";
}

QuestTy::QuestTy() : Ty(TypeKind::QUEST) {}

std::string QuestTy::String() const
{
    return Ty::String();
}

CStringTy::CStringTy() : Ty(TypeKind::CSTRING, "CString") {}

std::string CStringTy::String() const
{
    return "CString";
}

PrimitiveTy::PrimitiveTy(TypeKind kind) : Ty(kind) {}

std::string PrimitiveTy::String() const
{
    return Ty::String();
}

NothingTy::NothingTy() : PrimitiveTy(TypeKind::NOTHING) {}

} // namespace Quorvel::AST
