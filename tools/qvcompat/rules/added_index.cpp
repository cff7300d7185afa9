// The indexes of added declarations by pairing text.
#include "tools/qvcompat/rules/added_index.h"

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/diff/diff.h"

using Quorvel::Ptr;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

namespace {

// Groups the added declarations by pairing text in one pass over the added set, so each bucket
// keeps the set's order. The two public functions differ only in the filters they pass. The kind
// is tested first, so visibility and key are worked out only for declarations of that kind.
AddedIndex IndexAddedOfKind(const Diff& diff, bool (*isKind)(Ptr<const Node>), PairingText keyOf, bool emptyKeysPair,
                            bool visibleOnly)
{
    AddedIndex index;
    for (const Ptr<Decl>& added : diff.addedDecls) {
        if (isKind(added) && (!visibleOnly || diff.IsVisibleOutsideModule(added))) {
            std::string key = keyOf(*added);
            // When empty keys pair, all declarations without a text share the bucket "" and are
            // candidates for each other's deleted counterparts.
            if (emptyKeysPair || !key.empty()) {
                index.buckets[std::move(key)].push_back(added);
            }
        }
    }
    return index;
}

} // namespace

AddedIndex IndexVisibleAdded(const Diff& diff, bool (*isKind)(Ptr<const Node>), PairingText keyOf, bool emptyKeysPair)
{
    return IndexAddedOfKind(diff, isKind, keyOf, emptyKeysPair, true);
}

// Empty texts are kept here, so a lookup with an empty key can find candidates.
AddedIndex IndexAdded(const Diff& diff, bool (*isKind)(Ptr<const Node>), PairingText keyOf)
{
    return IndexAddedOfKind(diff, isKind, keyOf, true, false);
}

std::string RawNameKey(Decl& decl)
{
    return decl.identifier.GetRawText();
}

std::string ExtendedTypeKey(Decl& decl)
{
    auto* extend = dynamic_cast<Quorvel::AST::ExtendDecl*>(&decl);
    return extend != nullptr ? GetExtendTypeString(*extend) : std::string();
}
