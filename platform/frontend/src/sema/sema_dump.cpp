// The analysed form of a package as text.
#include "quorvel/sema/sema_dump.h"

#include <algorithm>

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"
#include "quorvel/mangle/base_mangler.h"
#include "quorvel/sema/type_manager.h"

namespace Quorvel {

using namespace AST;

namespace {

std::string Word(ASTKind kind)
{
    // Leading blanks are cut off. If the word has nothing else, the search gives npos and the
    // erase clears the whole string.
    std::string w = ASTKindWord(kind);
    w.erase(0, w.find_first_not_of(' '));
    return w;
}

std::string Where(const Node& n)
{
    return std::to_string(n.begin.line) + ":" + std::to_string(n.begin.column);
}

// Gives the text after the arrow of a reference line: kind, full name and position for a
// declaration, the kind alone for any other node, and a fixed mark when there is no target, so
// unresolved references stay visible in the dump.
std::string Describe(const Node* target)
{
    if (target == nullptr) {
        return "(unresolved)";
    }
    auto* d = NodeAs<Decl>(target);
    if (d == nullptr) {
        return Word(target->astKind);
    }
    return Word(d->astKind) + " " + TypeManager::FullName(*d) + " @" + Where(*d);
}

// Walks the tree from parent to child, writing lines only for declarations and references. Other
// nodes print nothing themselves, but their children are still visited. The type manager and the
// stream are held by reference and must outlive the dumper.
class SemaDumper {
public:
    SemaDumper(TypeManager& types, std::ostream& out) : types(types), out(out) {}

    void Node_(const Node& n, int depth)
    {
        // Returning here leaves out the annotation's whole subtree, not just its own line.
        if (n.astKind == ASTKind::ANNOTATION) {
            return;
        }
        // Only a declaration moves its children one level in. The parts of a reference stay at its
        // depth, so nested references line up under the declaration that holds them.
        int childDepth = depth;
        if (auto* d = NodeAs<Decl>(&n)) {
            DeclLine(*d, depth);
            childDepth = depth + 1;
        } else if (IsReference(n)) {
            Indent(depth);
            out << "ref " << Word(n.astKind) << " " << Text(n) << " -> " << Describe(n.GetTarget().get());
            if (n.ty) {
                out << " ty=" << Ty::ToString(n.ty.get());
            }
            out << "\n";
        }
        n.ForEachChild([&](const char*, int, Node& child) { Node_(child, childDepth); });
    }

private:
    static bool IsReference(const Node& n)
    {
        switch (n.astKind) {
            case ASTKind::REF_TYPE:
            case ASTKind::QUALIFIED_TYPE:
            case ASTKind::REF_EXPR:
            case ASTKind::MEMBER_ACCESS_EXPR:
            case ASTKind::CALL_EXPR: return true;
            default: return false;
        }
    }

    // Covers the kinds IsReference accepts: the first branch takes both type kinds, and a call
    // with two arguments shows as "(2 args)". A new kind there needs a branch here, or its line
    // has no text.
    static std::string Text(const Node& n)
    {
        if (auto* t = NodeAs<Type>(&n)) {
            return t->ToString();
        }
        if (auto* r = NodeAs<RefExpr>(&n)) {
            return r->ref.identifier.GetRawText();
        }
        if (auto* m = NodeAs<MemberAccessExpr>(&n)) {
            return "." + m->field.GetRawText();
        }
        if (auto* c = NodeAs<CallExpr>(&n)) {
            return "(" + std::to_string(c->args.size()) + " args)";
        }
        return {};
    }

    void Indent(int depth)
    {
        for (int i = 0; i < depth; ++i) {
            out << "  ";
        }
    }

    void DeclLine(const Decl& d, int depth)
    {
        Indent(depth);
        out << Word(d.astKind) << " " << d.identifier.GetRawText() << " @" << Where(d);
        out << " ty=" << Ty::ToString(d.ty.get());
        std::vector<unsigned int> bits = d.attributes.Bits();
        if (!bits.empty()) {
            out << " attrs={";
            for (std::size_t i = 0; i < bits.size(); ++i) {
                out << (i ? "," : "") << bits[i];
            }
            out << "}";
        }
        out << "\n";
        // Parameters and generic parameters are left out even when they have an outer declaration.
        // Of the rest, only those inside another declaration or marked GLOBAL get the mangled name
        // and id, so locals without either show just their first line.
        bool member = d.astKind != ASTKind::FUNC_PARAM && d.astKind != ASTKind::GENERIC_PARAM_DECL &&
            (d.outerDecl || d.TestAttr(Attribute::GLOBAL));
        if (member) {
            Indent(depth + 1);
            out << "mangled=" << mangler.Mangle(d) << "\n";
            Indent(depth + 1);
            out << "id=" << d.exportId << "\n";
            if (!d.mangledName.empty()) {
                Indent(depth + 1);
                out << "key=" << d.mangledName << "\n";
            }
        }
        // True only for a declaration that introduces its type. A variable of class type has a
        // type whose declaration is the class, not the variable, so no super types are listed for
        // it.
        if (d.ty && d.ty->GetDecl() == &d) {
            std::vector<std::string> supers;
            for (Ty* s : types.GetAllSuperTys(*d.ty)) {
                supers.push_back(Ty::ToString(s));
            }
            // The set is ordered by address, which can differ between runs; sorting the texts
            // keeps the output stable.
            std::sort(supers.begin(), supers.end());
            Indent(depth + 1);
            out << "supers=[";
            for (std::size_t i = 0; i < supers.size(); ++i) {
                out << (i ? ", " : "") << supers[i];
            }
            out << "]\n";
        }
    }

    TypeManager& types;
    std::ostream& out;
    BaseMangler mangler{"$"};
};

} // namespace

// Writes one section per file, in package order, with the declarations of `decls` before those of
// `extraDecls`.
void DumpSema(const Package& pkg, TypeManager& types, std::ostream& out)
{
    SemaDumper dumper(types, out);
    out << "package " << pkg.fullPackageName << "\n";
    for (const auto& file : pkg.files) {
        if (!file) {
            continue;
        }
        out << "file " << file->filePath << "\n";
        for (auto* list : {&file->decls, &file->extraDecls}) {
            for (const auto& d : *list) {
                if (d) {
                    dumper.Node_(*d, 1);
                }
            }
        }
    }
}

} // namespace Quorvel
