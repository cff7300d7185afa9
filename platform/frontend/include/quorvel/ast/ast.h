// All AST node classes.
#pragma once

#include "quorvel/ast/decl.h"
#include "quorvel/ast/expr.h"
#include "quorvel/ast/node.h"
#include "quorvel/ast/package.h"
#include "quorvel/ast/type.h"
