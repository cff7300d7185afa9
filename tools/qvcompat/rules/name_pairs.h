// Name-matched pairs of deleted and added declarations (or members): a declaration whose key
// changed is listed as deleted and as added, and rules compare each deleted one with the added
// ones it pairs with. The added ones are indexed once by their pairing text, so a deleted one
// visits only its candidates: the same ones, in the same order, as a scan of all of them.
#pragma once

#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorvel/ast/decl.h"

// The pairing text of a declaration: the added declarations with the text of a deleted one are
// its candidates, on which the pairing test decides.
using PairingTextFunction = std::string (*)(Quorvel::AST::Decl& decl);

// The raw name (IsSameIdentifier pairs).
std::string RawNamePairingText(Quorvel::AST::Decl& decl);
// The extended-type text of an extend (Diff::IsSameExtendedType pairs); empty for anything else.
std::string ExtendedTypePairingText(Quorvel::AST::Decl& decl);

// Calls visit(old, new) for each deleted declaration that `accept` takes and, for it, each added
// one that `accept` takes, has the same pairing text and passes `pairs`, in the order of the two
// ranges.
template <typename Deleted, typename Added, typename Accept, typename Pairs, typename Visit>
void ForEachNamePair(const Deleted& deleted, const Added& added, Accept accept, PairingTextFunction textOf, Pairs pairs,
                     Visit visit)
{
    if (std::empty(deleted) || std::empty(added)) {
        return;
    }
    std::unordered_map<std::string, std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>> candidates;
    bool indexed = false;
    for (const Quorvel::Ptr<Quorvel::AST::Decl>& oldDecl : deleted) {
        if (!accept(oldDecl)) {
            continue;
        }
        if (!indexed) {
            indexed = true;
            for (const Quorvel::Ptr<Quorvel::AST::Decl>& newDecl : added) {
                if (accept(newDecl)) {
                    candidates[textOf(*newDecl)].push_back(newDecl);
                }
            }
        }
        if (candidates.empty()) {
            return;
        }
        auto bucket = candidates.find(textOf(*oldDecl));
        if (bucket == candidates.end()) {
            continue;
        }
        for (const Quorvel::Ptr<Quorvel::AST::Decl>& newDecl : bucket->second) {
            if (pairs(oldDecl, newDecl)) {
                visit(oldDecl, newDecl);
            }
        }
    }
}
