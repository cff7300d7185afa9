// An index of the (visible) added declarations of one kind by the text a rule pairs deleted
// declarations with (a raw name, an extended-type text), so that a deleted declaration visits
// only its candidates: the same ones, in the same order (the added set's), as a scan of the whole
// added set that tests the pairing text.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "quorvel/ast/decl.h"

class Diff;

class AddedIndex {
public:
    // The candidates with this pairing text, in set order; null when there are none.
    const std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>* Find(const std::string& key) const
    {
        auto found = buckets.find(key);
        return found != buckets.end() ? &found->second : nullptr;
    }

    std::unordered_map<std::string, std::vector<Quorvel::Ptr<Quorvel::AST::Decl>>> buckets;
};

// The pairing text of a declaration.
using PairingText = std::string (*)(Quorvel::AST::Decl& decl);

// The visible added declarations that `isKind` accepts, by `keyOf`. With `emptyKeysPair` false a
// declaration whose text is empty pairs with nothing and is left out.
AddedIndex IndexVisibleAdded(const Diff& diff, bool (*isKind)(Quorvel::Ptr<const Quorvel::AST::Node>),
                             PairingText keyOf, bool emptyKeysPair);
// Every added declaration that `isKind` accepts, visible or not, by `keyOf`.
AddedIndex IndexAdded(const Diff& diff, bool (*isKind)(Quorvel::Ptr<const Quorvel::AST::Node>), PairingText keyOf);

// Pairing texts: the raw name, and the extended-type text of an extend (empty for anything else).
std::string RawNameKey(Quorvel::AST::Decl& decl);
std::string ExtendedTypeKey(Quorvel::AST::Decl& decl);
