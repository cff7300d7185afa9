// The mangling of declarations and of the type nodes of their signatures.
#include "quorvel/mangle/base_mangler.h"

#include <unordered_map>

#include "mangle_codes.h"
#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"

namespace Quorvel {

using namespace AST;
namespace MC = MangleCodes;

namespace {

constexpr int MAX_ALIAS_DEPTH = 64;
// Aliases can double in size at every level (`type A2 = (A1, A1)`); after this many expansions
// in one name, aliases are written by their own name instead.
constexpr int MAX_ALIAS_EXPANSIONS = 1024;

std::string Len(const std::string& name)
{
    return std::to_string(name.size()) + name;
}

const Generic* OwnGeneric(const Decl& d)
{
    if (auto* f = NodeAs<FuncDecl>(&d); f && f->funcBody && f->funcBody->generic) {
        return f->funcBody->generic.get();
    }
    return d.generic.get();
}

// The outermost declaration of a nesting chain.
const Decl& TopOf(const Decl& d)
{
    const Decl* top = &d;
    while (top->outerDecl) {
        top = top->outerDecl.get();
    }
    return *top;
}

std::string PackageOf(const Decl& d)
{
    const Decl& top = TopOf(d);
    if (top.curFile && top.curFile->curPackage) {
        return top.curFile->curPackage->fullPackageName;
    }
    return {};
}

class TypeMangler {
public:
    explicit TypeMangler(const Decl* context)
    {
        // Generic parameters are numbered over the nesting chain, outermost first.
        std::vector<const Decl*> chain;
        for (const Decl* d = context; d != nullptr; d = d->outerDecl.get()) {
            chain.insert(chain.begin(), d);
        }
        for (const Decl* d : chain) {
            if (const Generic* g = OwnGeneric(*d)) {
                for (const auto& p : g->typeParameters) {
                    if (p) {
                        genericIndex.emplace(p.get(), genericIndex.size());
                    }
                }
            }
        }
        thisDecl = context;
        while (thisDecl && !IsNominal(*thisDecl)) {
            thisDecl = thisDecl->outerDecl.get();
        }
    }

    std::string Type(const AST::Type* t, int depth = 0)
    {
        if (t == nullptr) {
            return MANGLE_VOID_TY_SUFFIX;
        }
        if (depth > MAX_ALIAS_DEPTH) {
            return MC::UNRESOLVED_PREFIX + Len(t->ToString());
        }
        if (auto* p = NodeAs<PrimitiveType>(t)) {
            std::string code = MC::PrimitiveCode(static_cast<TypeKind>(p->kind));
            return code.empty() ? MC::UNRESOLVED_PREFIX + Len(p->str) : code;
        }
        if (auto* p = NodeAs<ParenType>(t)) {
            return Type(p->type.get(), depth);
        }
        if (auto* o = NodeAs<OptionType>(t)) {
            return std::string(MANGLE_TYPE_ENUM_PREFIX) + MC::StdPackageCode("std.core") + Len("Option") +
                MANGLE_GENERIC_PREFIX + Type(o->componentType.get(), depth) + MANGLE_SUFFIX;
        }
        if (auto* tu = NodeAs<TupleType>(t)) {
            std::string out = MANGLE_TUPLE_PREFIX;
            for (const auto& f : tu->fieldTypes) {
                out += Type(f.get(), depth);
            }
            return out + MANGLE_SUFFIX;
        }
        if (auto* f = NodeAs<FuncType>(t)) {
            std::string out = f->isC ? MANGLE_CFUNC_PREFIX : MANGLE_GENERAL_FUNC_PREFIX;
            out += Type(f->retType.get(), depth);
            out += MANGLE_FUNC_PARAM_TYPE_PREFIX;
            if (f->paramTypes.empty()) {
                out += MANGLE_VOID_TY_SUFFIX;
            }
            for (const auto& p : f->paramTypes) {
                out += Type(p.get(), depth);
            }
            return out + MANGLE_SUFFIX;
        }
        if (NodeAs<ThisType>(t) != nullptr) {
            return thisDecl ? Nominal(*thisDecl, {}, depth) : MC::UNRESOLVED_PREFIX + Len("This");
        }
        const Decl* target = nullptr;
        const std::vector<OwnedPtr<AST::Type>>* args = nullptr;
        if (auto* r = NodeAs<RefType>(t)) {
            target = r->target.get();
            args = &r->typeArguments;
        } else if (auto* q = NodeAs<QualifiedType>(t)) {
            target = q->target.get();
            args = &q->typeArguments;
        }
        if (target == nullptr) {
            return MC::UNRESOLVED_PREFIX + Len(t->ToString());
        }
        if (auto* g = NodeAs<GenericParamDecl>(target)) {
            if (auto it = substitution.find(g); it != substitution.end()) {
                return it->second;
            }
            if (auto it = genericIndex.find(g); it != genericIndex.end()) {
                return MANGLE_GENERIC_TYPE_PREFIX + std::to_string(it->second) + MANGLE_WILDCARD_PREFIX;
            }
            return MANGLE_GENERIC_TYPE_PREFIX + Len(g->identifier.Val());
        }
        if (auto* alias = NodeAs<TypeAliasDecl>(target)) {
            return Alias(*alias, *args, depth);
        }
        std::vector<const AST::Type*> argNodes;
        for (const auto& a : *args) {
            argNodes.push_back(a.get());
        }
        return Nominal(*target, argNodes, depth);
    }

private:
    static bool IsNominal(const Decl& d)
    {
        return d.astKind == ASTKind::CLASS_DECL || d.astKind == ASTKind::INTERFACE_DECL ||
            d.astKind == ASTKind::STRUCT_DECL || d.astKind == ASTKind::ENUM_DECL;
    }

    std::string Nominal(const Decl& d, const std::vector<const AST::Type*>& args, int depth)
    {
        std::string pkg = PackageOf(d);
        if (pkg == "std.core" && d.identifier.Val() == "CString") {
            return MC::CSTRING_CODE;
        }
        std::string out;
        switch (d.astKind) {
            case ASTKind::STRUCT_DECL: out = MANGLE_TYPE_STRUCT_PREFIX; break;
            case ASTKind::ENUM_DECL: out = MANGLE_TYPE_ENUM_PREFIX; break;
            default: out = MANGLE_TYPE_CLASS_PREFIX; break;
        }
        std::string code = MC::StdPackageCode(pkg);
        out += code.empty() ? Len(pkg) : code;
        out += Len(d.identifier.Val());
        if (!args.empty()) {
            out += MANGLE_GENERIC_PREFIX;
            for (const auto* a : args) {
                out += Type(a, depth);
            }
            out += MANGLE_SUFFIX;
        }
        return out;
    }

    // An alias stands for its aliased type, with its type parameters replaced by the arguments.
    std::string Alias(const TypeAliasDecl& alias, const std::vector<OwnedPtr<AST::Type>>& args, int depth)
    {
        if (++expansions > MAX_ALIAS_EXPANSIONS) {
            std::vector<const AST::Type*> argNodes;
            for (const auto& a : args) {
                argNodes.push_back(a.get());
            }
            return MANGLE_COMPRESSED_PREFIX + Nominal(alias, argNodes, depth);
        }
        std::unordered_map<const GenericParamDecl*, std::string> inner;
        if (alias.generic) {
            for (std::size_t i = 0; i < alias.generic->typeParameters.size() && i < args.size(); ++i) {
                inner.emplace(alias.generic->typeParameters[i].get(), Type(args[i].get(), depth + 1));
            }
        }
        auto saved = substitution;
        for (auto& [k, v] : inner) {
            substitution[k] = v;
        }
        std::string out = Type(alias.type.get(), depth + 1);
        substitution = std::move(saved);
        return out;
    }

    std::unordered_map<const GenericParamDecl*, std::size_t> genericIndex;
    std::unordered_map<const GenericParamDecl*, std::string> substitution;
    const Decl* thisDecl = nullptr;
    int expansions = 0;
};

// A primary constructor keeps its own name (the type's), so it does not share the key of the
// `init` it is desugared into.
std::string NameOf(const Decl& d)
{
    return d.identifier.Val();
}

// One link of the chain: a name with its kind family, and for functions the parameter types.
std::string Entity(const Decl& d, TypeMangler& types)
{
    if (auto* e = NodeAs<ExtendDecl>(&d)) {
        return MANGLE_EXTEND_PREFIX + types.Type(e->extendedType.get());
    }
    std::string out = Len(NameOf(d));
    if (IsTypeDecl(d)) {
        return out + MANGLE_TYPE_CLASS_PREFIX;
    }
    if (const FuncBody* body = FuncBodyOf(d)) {
        out += MANGLE_GENERAL_FUNC_PREFIX;
        for (const auto& list : body->paramLists) {
            out += MANGLE_FUNC_PARAM_TYPE_PREFIX;
            if (!list || list->params.empty()) {
                out += MANGLE_VOID_TY_SUFFIX;
                continue;
            }
            for (const auto& p : list->params) {
                out += types.Type(p ? p->type.get() : nullptr);
            }
        }
    }
    return out;
}

std::string PackagePart(const Decl& d)
{
    std::string pkg = PackageOf(d);
    std::string code = MC::StdPackageCode(pkg);
    return code.empty() ? Len(pkg) : code;
}

// The file of a private top-level declaration: its file section's path, empty for the interface
// file's own section (whose path differs between two versions of one package).
std::string FilePart(const Decl& d)
{
    const Decl& top = TopOf(d);
    if (!top.TestAttr(Attribute::PRIVATE) || top.astKind == ASTKind::EXTEND_DECL) {
        return {};
    }
    std::string path;
    if (top.curFile && top.curFile->fileID != 0) {
        path = top.curFile->filePath;
    }
    return MANGLE_FILE_ID_PREFIX + Len(path);
}

std::string Chain(const Decl& d, std::size_t skipTop, TypeMangler& types)
{
    std::vector<const Decl*> chain;
    for (const Decl* x = &d; x != nullptr; x = x->outerDecl.get()) {
        chain.insert(chain.begin(), x);
    }
    std::string out;
    for (std::size_t i = skipTop; i < chain.size(); ++i) {
        out += Entity(*chain[i], types);
    }
    return out;
}

} // namespace

BaseMangler::BaseMangler(std::string prefix) : prefix(std::move(prefix)) {}

BaseMangler::~BaseMangler() = default;

std::string BaseMangler::Mangle(const Decl& decl) const
{
    TypeMangler types(&decl);
    return prefix + MANGLE_QUORVEL_PREFIX + MANGLE_NESTED_PREFIX + PackagePart(decl) + FilePart(decl) +
        Chain(decl, 0, types) + MANGLE_SUFFIX;
}

std::string BaseMangler::MangleType(const AST::Type& type, const Decl* context) const
{
    TypeMangler types(context);
    return types.Type(&type);
}

std::string BaseMangler::ExportId(const Decl& decl) const
{
    const Decl& top = TopOf(decl);
    auto* extend = NodeAs<ExtendDecl>(&top);
    if (extend == nullptr) {
        return Mangle(decl).substr(prefix.size());
    }
    TypeMangler types(&decl);
    std::string out = std::string(MANGLE_QUORVEL_PREFIX) + MANGLE_NESTED_PREFIX + PackagePart(decl) +
        MANGLE_EXTEND_PREFIX + types.Type(extend->extendedType.get());
    if (&decl == &top) {
        std::string path = top.curFile && top.curFile->fileID != 0 ? top.curFile->filePath : std::string();
        return out + MANGLE_FILE_ID_PREFIX + Len(path) + MANGLE_SUFFIX;
    }
    return out + Chain(decl, 1, types) + MANGLE_SUFFIX;
}

} // namespace Quorvel
