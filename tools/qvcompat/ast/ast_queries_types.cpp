// The query helpers that read the front end's types and @Deprecated arguments.
#include "quorvel/ast/ty_composite.h"
#include "quorvel/sema/deprecated_args.h"
#include "tools/qvcompat/ast/ast_queries.h"

using QvAst::Ptr;
using namespace Quorvel::AST;

// Reads return types, type identity and deprecation, the queries that need the front end's
// composite types and annotation arguments.
Ptr<Ty> GetReturnTy(Ptr<const Node> node)
{
    if (!IsFuncDecl(node) || !node->ty || !node->ty->IsFunc()) {
        return nullptr;
    }
    const auto* func = dynamic_cast<const FuncTy*>(node->ty.get());
    return func != nullptr ? func->retTy : nullptr;
}

bool IsSameTypeObject(const Ty* a, const Ty* b)
{
    // Two nulls are equal by the first test; one null gives false.
    return a == b || (a != nullptr && b != nullptr && a->HasGeneric() && b->HasGeneric());
}

std::pair<bool, bool> GetDeprecation(Ptr<const Decl> decl)
{
    bool strict = false;
    bool deprecated = false;
    for (const auto& annotation : decl->annotations) {
        if (annotation->kind == AnnotationKind::DEPRECATED) {
            deprecated = true;
            std::string message;
            std::string since;
            // Only `strict` is kept; the message and the since text are dropped. It stays false
            // when no annotation is DEPRECATED.
            ExtractArgumentsOfDeprecatedAnno(annotation.get(), message, since, strict);
        }
    }
    return {strict, deprecated};
}
