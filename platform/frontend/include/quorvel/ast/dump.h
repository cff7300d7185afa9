// The canonical text form of an AST: one line per node, indented by depth, with the node's role in
// its parent, kind word, details, attribute bits and positions.
#pragma once

#include <ostream>

#include "quorvel/ast/node.h"

namespace Quorvel {
class SourceManager;
}

namespace Quorvel::AST {

void DumpTree(const Node& root, const SourceManager& sm, std::ostream& out);

} // namespace Quorvel::AST
