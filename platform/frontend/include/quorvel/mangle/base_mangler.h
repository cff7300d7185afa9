// Mangled names of declarations: the keys the checker pairs declarations by.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quorvel/ast/decl.h"

namespace Quorvel {

// A mangled name is a pure function of the declaration's resolved AST: its package, the chain of
// declarations it is nested in, its name, its kind family and its parameter types (written with
// the types the parameter type nodes resolve to, aliases expanded, generic parameters by position).
// Return types, parameter names, defaults, bodies, annotations and modifiers do not take part;
// a private top-level declaration (and what is nested in it) carries its file. The grammar is in
// docs/frontend-standin-sema.md.
class BaseMangler {
public:
    explicit BaseMangler(std::string prefix = {});
    virtual ~BaseMangler();

    // The prefix followed by the declaration's mangled name.
    std::string Mangle(const AST::Decl& decl) const;
    // The code of a type node as it would appear among the parameter types of `context`.
    std::string MangleType(const AST::Type& type, const AST::Decl* context = nullptr) const;
    // The identification text of an extend (extended type and file) or of a member of an extend
    // (extended type and the member itself, no file); for any other declaration its mangled name
    // without the prefix.
    std::string ExportId(const AST::Decl& decl) const;

    // Where a declaration's identification text ends its nesting chain (before the file part of
    // an extend and the closing suffix), so that the declarations nested in it extend that text
    // instead of mangling the whole chain again.
    struct Chain {
        const AST::Decl* decl = nullptr;
        // The identification text of `decl`, whose first `length` bytes are the chain.
        const std::string* id = nullptr;
        std::size_t length = 0;
        // Alias expansions spent on the chain (the budget is per name).
        int aliasExpansions = 0;
        // The chain reads nothing of the declaration it was mangled for beyond the chain
        // itself (no `This`, no generic parameter from outside the chain), so it reads the same
        // for a declaration nested in it.
        bool extendable = true;
    };
    // Writes ExportId(decl) into `id`, extending `outer` when it is the chain of the declaration
    // `decl` is nested in (else, or for null, mangling the whole chain), and describes the chain
    // of `decl` in `own`, which refers to `id`: keep `id` unchanged while `own` is in use.
    void FillExportId(const AST::Decl& decl, const Chain* outer, std::string& id, Chain& own) const;

private:
    // Appends the mangled name without the prefix.
    void AppendMangled(std::string& out, const AST::Decl& decl) const;

    std::string prefix;
};

} // namespace Quorvel
