// Declarations by key, first of each key, in collection order: the tables the diff pairs.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/diff/flat_index.h"

// Tables reset for a few entries (members) are searched linearly; larger ones get a flat index.
struct KeyedDecls {
    std::vector<std::pair<std::uint64_t, Quorvel::Ptr<Quorvel::AST::Decl>>> entries;
    FlatIndex<std::uint64_t> index;
    bool indexed = false;

    void Reset(std::size_t expected);
    // The position of `key` in entries, or NONE; `hint` is tried first.
    std::uint32_t PositionOf(std::uint64_t key, std::uint32_t hint = 0) const;
    // The declaration of `key`, or null.
    Quorvel::Ptr<Quorvel::AST::Decl> Find(std::uint64_t key) const;
    // Adds the declaration unless its key is present; the declaration kept for the key.
    Quorvel::Ptr<Quorvel::AST::Decl> Add(std::uint64_t key, Quorvel::Ptr<Quorvel::AST::Decl> decl);

private:
    static constexpr std::size_t LINEAR_LIMIT = 8;
};

// The key text of a declaration (mangled name, for extends and their members the
// identification text), filled into its mangled-name field when that is empty.
const std::string& KeyTextOf(Quorvel::AST::Decl& decl, bool inExtend);
// The hash of the key text: what the tables are keyed by.
std::uint64_t KeyOf(Quorvel::AST::Decl& decl, bool inExtend);
