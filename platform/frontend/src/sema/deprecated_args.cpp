// Reading the arguments of a @Deprecated annotation.
#include "quorvel/sema/deprecated_args.h"

#include "quorvel/ast/kind_cast.h"

namespace Quorvel::AST {

// Copies the literal arguments named message, since and strict into the caller's variables. An
// argument that is absent, not a literal or of the wrong literal kind leaves its variable as it
// was, so the caller must set the defaults first.
void ExtractArgumentsOfDeprecatedAnno(Ptr<const Annotation> annotation, std::string& message, std::string& since,
                                      bool& strict)
{
    if (!annotation) {
        return;
    }
    for (const auto& arg : annotation->args) {
        if (!arg) {
            continue;
        }
        auto* lit = NodeAs<LitConstExpr>(arg->expr.get());
        if (lit == nullptr) {
            continue;
        }
        const std::string& name = arg->name.Val();
        if (name == "message" && lit->kind == LitConstKind::STRING) {
            message = lit->stringValue;
        } else if (name == "since" && lit->kind == LitConstKind::STRING) {
            since = lit->stringValue;
        } else if (name == "strict" && lit->kind == LitConstKind::BOOL) {
            // An explicit false overwrites a true the caller passed in.
            strict = lit->stringValue == "true";
        }
    }
}

} // namespace Quorvel::AST
