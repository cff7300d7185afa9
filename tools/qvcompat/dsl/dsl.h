// The comparison context of one run: the two type managers and the two modes. Its type
// comparisons come with the rule families that use them.
#pragma once

namespace Quorvel {
class TypeManager;
}

class Dsl {
public:
    Dsl(Quorvel::TypeManager* oldTypeManager, Quorvel::TypeManager* newTypeManager, bool api, bool abi)
        : oldTypeManager(oldTypeManager), newTypeManager(newTypeManager), api(api), abi(abi)
    {
    }

    Quorvel::TypeManager* oldTypeManager;
    Quorvel::TypeManager* newTypeManager;
    // API compatibility is checked.
    bool api;
    // ABI compatibility is checked.
    bool abi;
};
