// Canonical serialisation of subtrees and its FNV-1a hash.
#include "quorvel/hash/ast_hasher.h"

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"

namespace Quorvel::AST {

namespace {

// Writes a subtree as one canonical string and hashes that string with 64-bit FNV-1a. Serialise
// puts down a node's kind word, then what Details adds for its class, then its children in
// visiting order. Source positions and the ty field are not written. Text puts the length before
// each piece, so ab becomes 2:ab and neighbouring pieces cannot run together.
void Text(std::string& out, const std::string& s)
{
    out += std::to_string(s.size());
    out += ':';
    out += s;
}

void Details(std::string& out, const Node& n)
{
    if (auto* lit = NodeAs<LitConstExpr>(&n)) {
        out += 'L';
        out += std::to_string(static_cast<int>(lit->kind));
        Text(out, lit->stringValue);
    } else if (auto* ref = NodeAs<RefExpr>(&n)) {
        Text(out, ref->ref.identifier.GetRawText());
        // One letter is written in every case, and isThis wins if both flags are set.
        out += ref->isThis ? 't' : ref->isSuper ? 's' : '-';
    } else if (auto* ma = NodeAs<MemberAccessExpr>(&n)) {
        Text(out, ma->field.GetRawText());
    } else if (auto* arg = NodeAs<FuncArg>(&n)) {
        Text(out, arg->name.Val());
    } else if (auto* un = NodeAs<UnaryExpr>(&n)) {
        Text(out, un->op);
    } else if (auto* bin = NodeAs<BinaryExpr>(&n)) {
        Text(out, bin->op);
    } else if (auto* as = NodeAs<AssignExpr>(&n)) {
        Text(out, as->op);
    } else if (auto* type = NodeAs<Type>(&n)) {
        Text(out, type->ToString());
    } else if (auto* ann = NodeAs<Annotation>(&n)) {
        Text(out, ann->identifier.Val());
    } else if (auto* decl = NodeAs<Decl>(&n)) {
        Text(out, decl->identifier.GetRawText());
        // Flags are written as a letter or a dash, so each keeps its place. A FuncParam is also a
        // VarDecl and gets all four: a named parameter p with no other flag set gives 1:p---n.
        out += decl->isConst ? 'c' : '-';
        if (auto* var = NodeAs<VarDecl>(&n)) {
            out += var->isVar ? 'v' : '-';
            out += var->isMemberParam ? 'm' : '-';
        }
        if (auto* param = NodeAs<FuncParam>(&n)) {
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
        // A negative index marks a child that is not in a list. Item 0 of role args is written as
        // args#0=, a single child just as its role and =.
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
        // The qualifier is needed because the plain name would find this member function and not
        // the free function above.
        AST::Serialise(out, *node);
    }
    return out;
}

// The unnamed pair and flag have no effect on the result. A null node serialises to nothing, so
// its hash is the starting value.
std::uint64_t ASTHasher::BodyHash(Ptr<const Node> node, std::pair<bool, bool>, bool)
{
    std::uint64_t h = 14695981039346656037ULL;
    // Reading bytes as unsigned keeps those from 0x80 up from being sign-extended, which would
    // flip the upper bits of the hash.
    for (unsigned char c : Serialise(node)) {
        h ^= c;
        // Unsigned overflow wraps modulo 2^64, which the algorithm expects.
        h *= 1099511628211ULL;
    }
    return h;
}

} // namespace Quorvel::AST
