// The fixed semantic types: invalid, Any, the placeholder "?", CString and the primitives.
#pragma once

#include <cstdint>

#include "quorvel/ast/ty.h"

namespace Quorvel::AST {

class InvalidTy : public Ty {
public:
    InvalidTy();
    std::string String() const override;
};

class AnyTy : public Ty {
public:
    AnyTy();
    std::string String() const override;
};

// The type not yet inferred.
class QuestTy : public Ty {
public:
    QuestTy();
    std::string String() const override;
};

class CStringTy : public Ty {
public:
    CStringTy();
    std::string String() const override;
};

class PrimitiveTy : public Ty {
public:
    explicit PrimitiveTy(TypeKind kind);
    PrimitiveTy(const PrimitiveTy& other) = default;
    std::string String() const override;

    // Width in bits of the primitive's storage class; 64 for every primitive built here.
    std::uint64_t bitness = 64;
};

class NothingTy : public PrimitiveTy {
public:
    NothingTy();
};

} // namespace Quorvel::AST
