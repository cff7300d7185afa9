// The index of visible added declarations by pairing text.
#include "tools/qvcompat/rules/added_index.h"

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/diff/diff.h"

using Quorvel::Ptr;
using Quorvel::AST::Decl;
using Quorvel::AST::Node;

AddedIndex IndexVisibleAdded(const Diff& diff, bool (*isKind)(Ptr<const Node>), PairingText keyOf, bool emptyKeysPair)
{
    AddedIndex index;
    for (const Ptr<Decl>& added : diff.addedDecls) {
        if (isKind(added) && diff.IsVisibleOutsideModule(added)) {
            std::string key = keyOf(*added);
            if (emptyKeysPair || !key.empty()) {
                index.buckets[std::move(key)].push_back(added);
            }
        }
    }
    return index;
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
