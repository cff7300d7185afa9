// Canonical serialisation of subtrees and its FNV-1a hash.
#include "quorvel/hash/ast_hasher.h"

#include "quorvel/ast/ast.h"

namespace Quorvel::AST {

namespace {

void Text(std::string& out, const std::string& s)
{
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

void Details(std::string& out, const Node& n)
{
    if (auto* lit = dynamic_cast<const LitConstExpr*>(&n)) {
        out += 'L';
        out += std::to_string(static_cast<int>(lit->kind));
        Text(out, lit->stringValue);
    } else if (auto* ref = dynamic_cast<const RefExpr*>(&n)) {
        Text(out, ref->ref.identifier.GetRawText());
        out += ref->isThis ? 't' : ref->isSuper ? 's' : '-';
    } else if (auto* ma = dynamic_cast<const MemberAccessExpr*>(&n)) {
        Text(out, ma->field.GetRawText());
    } else if (auto* arg = dynamic_cast<const FuncArg*>(&n)) {
        Text(out, arg->name.Val());
    } else if (auto* un = dynamic_cast<const UnaryExpr*>(&n)) {
        Text(out, un->op);
    } else if (auto* bin = dynamic_cast<const BinaryExpr*>(&n)) {
        Text(out, bin->op);
    } else if (auto* as = dynamic_cast<const AssignExpr*>(&n)) {
        Text(out, as->op);
    } else if (auto* type = dynamic_cast<const Type*>(&n)) {
        Text(out, type->ToString());
    } else if (auto* ann = dynamic_cast<const Annotation*>(&n)) {
        Text(out, ann->identifier.Val());
    } else if (auto* decl = dynamic_cast<const Decl*>(&n)) {
        Text(out, decl->identifier.GetRawText());
        out += decl->isConst ? 'c' : '-';
        if (auto* var = dynamic_cast<const VarDecl*>(&n)) {
            out += var->isVar ? 'v' : '-';
            out += var->isMemberParam ? 'm' : '-';
        }
        if (auto* param = dynamic_cast<const FuncParam*>(&n)) {
            out += param->isNamedParam ? 'n' : '-';
        }
    }
}

void Serialise(std::string& out, const Node& n)
{
    out += '(';
    out += ASTKindWord(n.astKind);
    out += ' ';
    Details(out, n);
    n.ForEachChild([&out](const char* role, int index, Node& child) {
        out += ' ';
        out += role;
        if (index >= 0) {
            out += '#';
            out += std::to_string(index);
        }
        out += '=';
        Serialise(out, child);
    });
    out += ')';
}

} // namespace

std::string ASTHasher::Serialise(Ptr<const Node> node)
{
    std::string out;
    if (node) {
        AST::Serialise(out, *node);
    }
    return out;
}

std::uint64_t ASTHasher::BodyHash(Ptr<const Node> node, std::pair<bool, bool>, bool)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : Serialise(node)) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace Quorvel::AST
