// Sets and maps of declarations, ordered by pointer value: the containers of the diff and the
// rules, and thus the order in which declarations are visited and reported.
#pragma once

#include <map>
#include <set>

#include "quorvel/ast/decl.h"

using DeclSet = std::set<Quorvel::Ptr<Quorvel::AST::Decl>>;
// Old declaration to new declaration.
using DeclMap = std::map<Quorvel::Ptr<Quorvel::AST::Decl>, Quorvel::Ptr<Quorvel::AST::Decl>>;
