// The analysed form of a package as text: per declaration its type, mangled name,
// identification text, key field and super types, and the target of every reference.
#pragma once

#include <ostream>

#include "quorvel/ast/package.h"

namespace Quorvel {

class TypeManager;

// One line per declaration (indented by nesting) and per reference; declarations of nested
// scopes (members, parameters, locals) follow their owner. Texts only: no addresses.
void DumpSema(const AST::Package& pkg, TypeManager& types, std::ostream& out);

} // namespace Quorvel
