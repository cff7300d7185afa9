// Reading the arguments of a @Deprecated annotation.
#pragma once

#include <string>

#include "quorvel/ast/decl.h"

namespace Quorvel::AST {

// Sets `message` and `since` from the string arguments of those names and `strict` from a
// boolean argument "strict"; arguments that are absent, of another form or of a null annotation
// leave their output unchanged.
void ExtractArgumentsOfDeprecatedAnno(Ptr<const Annotation> annotation, std::string& message, std::string& since,
                                      bool& strict);

} // namespace Quorvel::AST
