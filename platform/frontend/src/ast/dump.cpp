// The canonical text form of an AST.
#include "quorvel/ast/dump.h"

#include <string>

#include "quorvel/ast/ast.h"
#include "quorvel/basic/source_manager.h"

namespace Quorvel::AST {

namespace {

// Writes a tree as indented text, one line per node, by recursion from DumpTree. DumpNode prints
// the role, kind and source range and takes the node's own fields from Details, which quotes free
// text through Quote. Children follow in the order ForEachChild reports them, so a change to that
// order or to an enum's numbering changes the output.
std::string Quote(const std::string& s)
{
    std::string out = "\"";
    // Taken as unsigned so that bytes from 0x80 up pass the control test below and are copied
    // unchanged, which keeps UTF-8 text readable. As negative chars they would count as below 0x20
    // and index HEX out of bounds.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    static const char* HEX = "0123456789abcdef";
                    // Two digits, high half first: byte 0x1b becomes \x1b.
                    out += "\\x";
                    out += HEX[c >> 4];
                    out += HEX[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

const char* LitKindWord(LitConstKind kind)
{
    switch (kind) {
        case LitConstKind::INTEGER: return "integer";
        case LitConstKind::FLOAT: return "float";
        case LitConstKind::RUNE: return "rune";
        case LitConstKind::STRING: return "string";
        case LitConstKind::BOOL: return "bool";
        case LitConstKind::UNIT: return "unit";
    }
    // Reached only by a value outside the enumerators, as the switch covers the kinds without a
    // default.
    return "";
}

std::string Join(const std::vector<std::string>& parts, const char* sep)
{
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += (i ? sep : "") + parts[i];
    }
    return out;
}

// Builds the part of the line after the kind word. Each piece starts with its own space, so
// DumpNode can append the result directly, and a node with nothing to tell gives an empty string.
std::string Details(const Node& node)
{
    std::string d;
    auto flag = [&d](bool on, const char* word) {
        if (on) {
            d += std::string(" ") + word;
        }
    };
    // Stands apart from the chain below because declarations also match one of its branches: a
    // variable gets its name here and its `var` flag there.
    if (auto decl = dynamic_cast<const Decl*>(&node)) {
        // A backquoted identifier is printed even when it is empty, so it differs from a
        // declaration without a name.
        if (!decl->identifier.Empty() || decl->identifier.isRaw) {
            d += " name=" + decl->identifier.GetRawText();
        }
        flag(decl->isConst, "const");
    }
    // The first matching branch wins, so a derived class must be tested before its base.
    if (auto pkg = dynamic_cast<const Package*>(&node)) {
        d += " name=" + pkg->fullPackageName + " access=" + std::to_string(static_cast<int>(pkg->accessible));
    } else if (auto spec = dynamic_cast<const PackageSpec*>(&node)) {
        d += " access=" + std::to_string(static_cast<int>(spec->access));
    } else if (auto file = dynamic_cast<const File*>(&node)) {
        d += " path=" + Quote(file->filePath) + " id=" + std::to_string(file->fileID);
    } else if (auto import = dynamic_cast<const ImportSpec*>(&node)) {
        d += " path=" + Join(import->content.prefixPaths, ".") + " item=" + import->content.identifier.GetRawText();
        if (!import->content.aliasName.Empty()) {
            d += " alias=" + import->content.aliasName.GetRawText();
        }
        flag(import->content.isDecl, "decl");
    } else if (auto ann = dynamic_cast<const Annotation*>(&node)) {
        d += " name=" + ann->identifier.GetRawText() + " annotationKind=" + std::to_string(static_cast<int>(ann->kind));
    } else if (auto enumDecl = dynamic_cast<const EnumDecl*>(&node)) {
        // The name was already written by the Decl part above, so only what is special to the kind
        // is added.
        flag(enumDecl->hasEllipsis, "nonExhaustive");
    } else if (auto param = dynamic_cast<const FuncParam*>(&node)) {
        // FuncParam is a VarDecl too; placed after that branch, this one would never run and
        // `named` would be lost.
        flag(param->isNamedParam, "named");
        flag(param->isMemberParam, "memberParam");
        flag(param->isVar, "var");
    } else if (auto var = dynamic_cast<const VarDecl*>(&node)) {
        flag(var->isVar, "var");
        flag(var->isMemberParam, "memberParam");
    } else if (auto func = dynamic_cast<const FuncDecl*>(&node)) {
        flag(func->isGetter, "getter");
        flag(func->isSetter, "setter");
    } else if (auto type = dynamic_cast<const Type*>(&node)) {
        d += " text=" + Quote(type->ToString());
        // Nested because a primitive type is also a Type: it prints its text first and then the
        // kind number.
        if (auto prim = dynamic_cast<const PrimitiveType*>(&node)) {
            d += " typeKind=" + std::to_string(prim->kind);
        }
    } else if (auto lit = dynamic_cast<const LitConstExpr*>(&node)) {
        // Both forms are quoted, since a string literal may hold line breaks that would split the
        // node's line.
        d += std::string(" ") + LitKindWord(lit->kind) + " value=" + Quote(lit->stringValue) +
            " raw=" + Quote(lit->rawString);
    } else if (auto ref = dynamic_cast<const RefExpr*>(&node)) {
        d += " name=" + ref->ref.identifier.GetRawText();
        flag(ref->isThis, "this");
        flag(ref->isSuper, "super");
    } else if (auto member = dynamic_cast<const MemberAccessExpr*>(&node)) {
        d += " field=" + member->field.GetRawText();
    } else if (auto unary = dynamic_cast<const UnaryExpr*>(&node)) {
        d += " op=" + unary->op;
    } else if (auto binary = dynamic_cast<const BinaryExpr*>(&node)) {
        d += " op=" + binary->op;
    } else if (auto assign = dynamic_cast<const AssignExpr*>(&node)) {
        d += " op=" + assign->op;
    } else if (auto arg = dynamic_cast<const FuncArg*>(&node)) {
        if (!arg->name.Empty()) {
            d += " name=" + arg->name.GetRawText();
        }
    }
    // Bits come in ascending order, so the text doesn't depend on the order in which attributes
    // were set. Bits 3 and 70 give attrs={3,70}; an empty set prints nothing.
    auto bits = node.attributes.Bits();
    if (!bits.empty()) {
        std::vector<std::string> words;
        for (unsigned int b : bits) {
            words.push_back(std::to_string(b));
        }
        d += " attrs={" + Join(words, ",") + "}";
    }
    return d;
}

// Gives path:line:column-line:column. The path is that of the begin position alone; an end in
// another file would not show.
std::string Place(const Node& node, const SourceManager& sm)
{
    auto pos = [](const Position& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
    return sm.GetPathOrFallback(node.begin.fileID) + ":" + pos(node.begin) + "-" + pos(node.end);
}

void DumpNode(const char* role, int index, const Node& node, const SourceManager& sm, std::ostream& out, int depth)
{
    // Two spaces per level, so a node at depth 3 is indented by six.
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << role;
    // A negative index marks a child that is not in a list, as for the root; index 0 prints as
    // [0].
    if (index >= 0) {
        out << '[' << index << ']';
    }
    out << ": " << ASTKindWord(node.astKind) << Details(node) << ' ' << Place(node, sm) << '\n';
    // The recursion is as deep as the tree, and a node's line is written before those of its
    // children.
    node.ForEachChild([&](const char* childRole, int childIndex, Node& child) {
        DumpNode(childRole, childIndex, child, sm, out, depth + 1);
    });
}

} // namespace

void DumpTree(const Node& root, const SourceManager& sm, std::ostream& out)
{
    DumpNode("root", -1, root, sm, out, 0);
}

} // namespace Quorvel::AST
