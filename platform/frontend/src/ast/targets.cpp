// GetTarget of the nodes that refer to a declaration, and the texts of type nodes.
#include "quorvel/ast/decl.h"
#include "quorvel/ast/expr.h"
#include "quorvel/ast/type.h"

namespace Quorvel::AST {

// Answers which declaration a reference node leads to, and spells type nodes as text. Each
// GetTarget wraps the pointer held in the node's own link field in a new Ptr<Node>; RefExpr keeps
// that link inside ref, CallExpr in resolvedFunction. The text functions recurse through ToString
// of their parts, and a null part adds no text but keeps its separator.
Ptr<Node> RefType::GetTarget() const
{
    return Ptr<Node>(target.get());
}
Ptr<Node> QualifiedType::GetTarget() const
{
    return Ptr<Node>(target.get());
}
Ptr<Node> RefExpr::GetTarget() const
{
    return Ptr<Node>(ref.target.get());
}
Ptr<Node> MemberAccessExpr::GetTarget() const
{
    return Ptr<Node>(target.get());
}
Ptr<Node> CallExpr::GetTarget() const
{
    return Ptr<Node>(resolvedFunction.get());
}

std::string TypeArgsText(const std::vector<OwnedPtr<Type>>& args)
{
    if (args.empty()) {
        return {};
    }
    std::string text = "<";
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The separator goes before every argument but the first, so parts A and B give <A, B>.
        text += (i ? ", " : "") + (args[i] ? args[i]->ToString() : std::string());
    }
    return text + ">";
}

std::string FuncType::ToString() const
{
    std::string text = "(";
    for (std::size_t i = 0; i < paramTypes.size(); ++i) {
        text += (i ? ", " : "") + (paramTypes[i] ? paramTypes[i]->ToString() : std::string());
    }
    text += ") -> " + (retType ? retType->ToString() : std::string());
    // The C form wraps the whole signature, as in CFunc<(Int32) -> Unit>.
    return isC ? "CFunc<" + text + ">" : text;
}

std::string TupleType::ToString() const
{
    std::string text = "(";
    for (std::size_t i = 0; i < fieldTypes.size(); ++i) {
        text += (i ? ", " : "") + (fieldTypes[i] ? fieldTypes[i]->ToString() : std::string());
    }
    return text + ")";
}

} // namespace Quorvel::AST
