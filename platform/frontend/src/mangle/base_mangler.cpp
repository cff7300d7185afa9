// The mangling of declarations and of the type nodes of their signatures.
#include "quorvel/mangle/base_mangler.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "mangle_codes.h"
#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"

namespace Quorvel {

using namespace AST;
namespace MC = MangleCodes;

namespace {

// Turns declarations and types into text names. A name holds the package, a file part for private
// declarations, and then one link for each level of nesting, outermost first. AppendEntity writes
// a link and hands parameter types to TypeMangler, which expands aliases and numbers generic
// parameters over the same chain. Mangle builds a name in full, while FillExportId can continue
// from the stored text of the enclosing declaration, so its two paths have to give the same text.
constexpr int MAX_ALIAS_DEPTH = 64;
// Aliases can double in size at every level (`type A2 = (A1, A1)`); after this many expansions
// in one name, aliases are written by their own name instead.
constexpr int MAX_ALIAS_EXPANSIONS = 1024;

// Appends the length of `name` in decimal, then `name`.
void AppendLen(std::string& out, const std::string& name)
{
    // Digits are filled in from the back, so "Option" gives "6Option". The loop runs once even for
    // length 0, which gives "0", and 24 characters hold any 64-bit length.
    char digits[24];
    char* end = digits + sizeof(digits);
    char* p = end;
    std::size_t n = name.size();
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.append(p, end);
    out += name;
}

// For a function, the parameters kept in its body win over those on the declaration. Null when
// there are none.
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

// The file is taken from the outermost declaration only. Without a file or package the result
// refers to a static empty string, so the reference stays valid.
const std::string& PackageOf(const Decl& d)
{
    static const std::string NONE;
    const Decl& top = TopOf(d);
    if (top.curFile && top.curFile->curPackage) {
        return top.curFile->curPackage->fullPackageName;
    }
    return NONE;
}

// The package part of a name: a standard package's code, or the package name with its length.
void AppendPackage(std::string& out, const std::string& pkg)
{
    if (const std::string* code = MC::StdPackageCode(pkg)) {
        out += *code;
    } else {
        AppendLen(out, pkg);
    }
}

// The nesting chain of a declaration, outermost first.
class DeclChain {
public:
    // Walks the chain twice, first to count and then to fill from the back, so that index 0 is the
    // outermost declaration. Null gives an empty chain, and up to 16 links need no heap memory.
    explicit DeclChain(const Decl* d)
    {
        for (const Decl* x = d; x != nullptr; x = x->outerDecl.get()) {
            ++size;
        }
        if (size > INLINE) {
            longChain.resize(size);
            links = longChain.data();
        }
        std::size_t at = size;
        for (const Decl* x = d; x != nullptr; x = x->outerDecl.get()) {
            links[--at] = x;
        }
    }
    std::size_t Size() const { return size; }
    const Decl& operator[](std::size_t i) const { return *links[i]; }

private:
    static constexpr std::size_t INLINE = 16;
    const Decl* inlineChain[INLINE];
    std::vector<const Decl*> longChain;
    const Decl** links = inlineChain;
    std::size_t size = 0;
};

class TypeMangler {
public:
    // Without a context no parameter is numbered and `This` has no type to stand for.
    explicit TypeMangler(const Decl* context)
    {
        // Generic parameters are numbered over the nesting chain, outermost first.
        DeclChain chain(context);
        // In a class C<T> with a method f<U>, T gets 0 and U gets 1. A member sees the numbers of
        // its parents unchanged, which lets FillExportId reuse the parent's text.
        for (std::size_t i = 0; i < chain.Size(); ++i) {
            if (const Generic* g = OwnGeneric(chain[i])) {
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

    // Appends to `out` and goes down into component types. `depth` grows only where an alias is
    // expanded, so it limits chains of aliases and not nested tuples or function types.
    void Type(std::string& out, const AST::Type* t, int depth = 0)
    {
        if (t == nullptr) {
            out += MANGLE_VOID_TY_SUFFIX;
            return;
        }
        // An alias that leads back to itself ends here at the latest: beyond depth 64 the type is
        // written as its own text.
        if (depth > MAX_ALIAS_DEPTH) {
            out += MC::UNRESOLVED_PREFIX;
            AppendLen(out, t->ToString());
            return;
        }
        const Decl* target = nullptr;
        const std::vector<OwnedPtr<AST::Type>>* args = nullptr;
        switch (t->astKind) {
            case ASTKind::PRIMITIVE_TYPE: {
                auto* p = static_cast<const PrimitiveType*>(t);
                if (const std::string* code = MC::PrimitiveCode(static_cast<TypeKind>(p->kind))) {
                    out += *code;
                } else {
                    out += MC::UNRESOLVED_PREFIX;
                    AppendLen(out, p->str);
                }
                return;
            }
            case ASTKind::PAREN_TYPE: Type(out, static_cast<const ParenType*>(t)->type.get(), depth); return;
            // Follows the form Nominal gives to an enum Option with one argument, so an option
            // type and a reference to Option<T> agree as long as std.core has a package code.
            case ASTKind::OPTION_TYPE: {
                out += MANGLE_TYPE_ENUM_PREFIX;
                if (const std::string* code = MC::StdPackageCode(CORE_PACKAGE)) {
                    out += *code;
                }
                AppendLen(out, OPTION_NAME);
                out += MANGLE_GENERIC_PREFIX;
                Type(out, static_cast<const OptionType*>(t)->componentType.get(), depth);
                out += MANGLE_SUFFIX;
                return;
            }
            case ASTKind::TUPLE_TYPE: {
                out += MANGLE_TUPLE_PREFIX;
                for (const auto& f : static_cast<const TupleType*>(t)->fieldTypes) {
                    Type(out, f.get(), depth);
                }
                out += MANGLE_SUFFIX;
                return;
            }
            case ASTKind::FUNC_TYPE: {
                auto* f = static_cast<const FuncType*>(t);
                out += f->isC ? MANGLE_CFUNC_PREFIX : MANGLE_GENERAL_FUNC_PREFIX;
                Type(out, f->retType.get(), depth);
                out += MANGLE_FUNC_PARAM_TYPE_PREFIX;
                if (f->paramTypes.empty()) {
                    out += MANGLE_VOID_TY_SUFFIX;
                }
                for (const auto& p : f->paramTypes) {
                    Type(out, p.get(), depth);
                }
                out += MANGLE_SUFFIX;
                return;
            }
            case ASTKind::THIS_TYPE:
                // `This` stands for the nearest enclosing type of the context, which may be
                // another one for a nested declaration, so text written from it is not reused
                // there.
                contextual = true;
                if (thisDecl) {
                    Nominal(out, *thisDecl, nullptr, depth);
                } else {
                    out += MC::UNRESOLVED_PREFIX;
                    AppendLen(out, THIS_NAME);
                }
                return;
            case ASTKind::REF_TYPE: {
                auto* r = static_cast<const RefType*>(t);
                target = r->target.get();
                args = &r->typeArguments;
                break;
            }
            case ASTKind::QUALIFIED_TYPE: {
                auto* q = static_cast<const QualifiedType*>(t);
                target = q->target.get();
                args = &q->typeArguments;
                break;
            }
            default: break;
        }
        if (target == nullptr) {
            out += MC::UNRESOLVED_PREFIX;
            AppendLen(out, t->ToString());
            return;
        }
        // Three cases, in this order: a parameter of an alias being expanded gives its argument's
        // text, one from the nesting chain gives its number, and any other gives its name and sets
        // `contextual`. The alias goes first because its parameters are numbered as well when the
        // alias is itself the context.
        if (auto* g = NodeAs<GenericParamDecl>(target)) {
            if (auto it = substitution.find(g); it != substitution.end()) {
                out += it->second;
                return;
            }
            if (auto it = genericIndex.find(g); it != genericIndex.end()) {
                out += MANGLE_GENERIC_TYPE_PREFIX;
                out += std::to_string(it->second);
                out += MANGLE_WILDCARD_PREFIX;
                return;
            }
            contextual = true;
            out += MANGLE_GENERIC_TYPE_PREFIX;
            AppendLen(out, g->identifier.Val());
            return;
        }
        if (auto* alias = NodeAs<TypeAliasDecl>(target)) {
            Alias(out, *alias, *args, depth);
            return;
        }
        Nominal(out, *target, args, depth);
    }

    int Expansions() const { return expansions; }
    // A member that continues its parent's text also continues its count, so the alias limit is
    // reached at the same point as in a full build.
    void SetExpansions(int n) { expansions = n; }
    // Whether anything written so far depended on the context beyond its nesting chain: `This`,
    // or a generic parameter not numbered in the chain.
    bool Contextual() const { return contextual; }

private:
    inline static const std::string CORE_PACKAGE = "std.core";
    inline static const std::string OPTION_NAME = "Option";
    inline static const std::string THIS_NAME = "This";
    inline static const std::string CSTRING_NAME = "CString";

    static bool IsNominal(const Decl& d)
    {
        return d.astKind == ASTKind::CLASS_DECL || d.astKind == ASTKind::INTERFACE_DECL ||
            d.astKind == ASTKind::STRUCT_DECL || d.astKind == ASTKind::ENUM_DECL;
    }

    // `args` is null for none.
    void Nominal(std::string& out, const Decl& d, const std::vector<OwnedPtr<AST::Type>>* args, int depth)
    {
        const std::string& pkg = PackageOf(d);
        // CString has a code of its own, written without kind, package or name.
        if (pkg == CORE_PACKAGE && d.identifier.Val() == CSTRING_NAME) {
            out += MC::CSTRING_CODE;
            return;
        }
        switch (d.astKind) {
            case ASTKind::STRUCT_DECL: out += MANGLE_TYPE_STRUCT_PREFIX; break;
            case ASTKind::ENUM_DECL: out += MANGLE_TYPE_ENUM_PREFIX; break;
            default: out += MANGLE_TYPE_CLASS_PREFIX; break;
        }
        AppendPackage(out, pkg);
        AppendLen(out, d.identifier.Val());
        if (args != nullptr && !args->empty()) {
            out += MANGLE_GENERIC_PREFIX;
            for (const auto& a : *args) {
                Type(out, a.get(), depth);
            }
            out += MANGLE_SUFFIX;
        }
    }

    // An alias stands for its aliased type, with its type parameters replaced by the arguments.
    void Alias(std::string& out, const TypeAliasDecl& alias, const std::vector<OwnedPtr<AST::Type>>& args, int depth)
    {
        // With A1 naming a plain type and each further alias a pair of the one before, A10 takes
        // 1023 expansions and fits, while A11 would need 2047. Past 1024, a mark and the alias's
        // own name with its arguments are written instead.
        if (++expansions > MAX_ALIAS_EXPANSIONS) {
            out += MANGLE_COMPRESSED_PREFIX;
            Nominal(out, alias, &args, depth);
            return;
        }
        // Arguments are mangled under the substitution in force now, before the alias's own is put
        // in place, since they were written outside the alias. For `type P<T> = (T, T)`, P<Int64>
        // maps T to the text of Int64 and the tuple writes it twice. A parameter without an
        // argument gets no entry.
        std::unordered_map<const GenericParamDecl*, std::string> inner;
        if (alias.generic) {
            for (std::size_t i = 0; i < alias.generic->typeParameters.size() && i < args.size(); ++i) {
                std::string arg;
                Type(arg, args[i].get(), depth + 1);
                inner.emplace(alias.generic->typeParameters[i].get(), std::move(arg));
            }
        }
        // The old map is put back afterwards, because aliases can be used inside one another and
        // the bindings of one must not reach the types that follow it.
        auto saved = substitution;
        for (auto& [k, v] : inner) {
            substitution[k] = v;
        }
        Type(out, alias.type.get(), depth + 1);
        substitution = std::move(saved);
    }

    std::unordered_map<const GenericParamDecl*, std::size_t> genericIndex;
    std::unordered_map<const GenericParamDecl*, std::string> substitution;
    const Decl* thisDecl = nullptr;
    int expansions = 0;
    bool contextual = false;
};

// One link of the chain: a name with its kind family, and for functions the parameter types.
// A primary constructor keeps its own name (the type's), so it does not share the key of the
// `init` it is desugared into.
void AppendEntity(std::string& out, const Decl& d, TypeMangler& types)
{
    if (auto* e = NodeAs<ExtendDecl>(&d)) {
        out += MANGLE_EXTEND_PREFIX;
        types.Type(out, e->extendedType.get());
        return;
    }
    AppendLen(out, d.identifier.Val());
    // The same mark is written for each kind that IsTypeDecl accepts, so the kind itself does not
    // show in the link.
    if (IsTypeDecl(d)) {
        out += MANGLE_TYPE_CLASS_PREFIX;
        return;
    }
    // Each parameter list gets its own mark, so f(a)(b) differs from f(a, b). The return type is
    // left out.
    if (const FuncBody* body = FuncBodyOf(d)) {
        out += MANGLE_GENERAL_FUNC_PREFIX;
        for (const auto& list : body->paramLists) {
            out += MANGLE_FUNC_PARAM_TYPE_PREFIX;
            if (!list || list->params.empty()) {
                out += MANGLE_VOID_TY_SUFFIX;
                continue;
            }
            for (const auto& p : list->params) {
                types.Type(out, p ? p->type.get() : nullptr);
            }
        }
    }
}

// The file of a private top-level declaration: its file section's path, empty for the interface
// file's own section (whose path differs between two versions of one package).
void AppendFile(std::string& out, const Decl& d)
{
    const Decl& top = TopOf(d);
    // Asks the outermost declaration, so a member of a private class is tied to the file as well.
    if (!top.TestAttr(Attribute::PRIVATE) || top.astKind == ASTKind::EXTEND_DECL) {
        return;
    }
    out += MANGLE_FILE_ID_PREFIX;
    if (top.curFile && top.curFile->fileID != 0) {
        AppendLen(out, top.curFile->filePath);
    } else {
        out += '0';
    }
}

// The types an extend adds, each behind its prefix, sorted and without repeats: the set counts,
// not the order it is written in.
void AppendInheritedTypes(std::string& out, const ExtendDecl& extend, TypeMangler& types)
{
    std::vector<std::string> codes;
    for (const auto& type : extend.inheritedTypes) {
        std::string code = MC::EXTEND_INHERITED_PREFIX;
        types.Type(code, type.get());
        codes.push_back(std::move(code));
    }
    // std::unique drops only equal neighbours, so the sort has to come first.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (const auto& code : codes) {
        out += code;
    }
}

// `skipTop` is the number of outermost links to leave out; 1 skips an extend whose type is already
// written.
void AppendChain(std::string& out, const Decl& d, std::size_t skipTop, TypeMangler& types)
{
    DeclChain chain(&d);
    for (std::size_t i = skipTop; i < chain.Size(); ++i) {
        AppendEntity(out, chain[i], types);
    }
}

} // namespace

BaseMangler::BaseMangler(std::string prefix) : prefix(std::move(prefix)) {}

BaseMangler::~BaseMangler() = default;

std::string BaseMangler::Mangle(const Decl& decl) const
{
    std::string out = prefix;
    AppendMangled(out, decl);
    return out;
}

void BaseMangler::AppendMangled(std::string& out, const Decl& decl) const
{
    TypeMangler types(&decl);
    out += MANGLE_QUORVEL_PREFIX;
    out += MANGLE_NESTED_PREFIX;
    AppendPackage(out, PackageOf(decl));
    AppendFile(out, decl);
    AppendChain(out, decl, 0, types);
    out += MANGLE_SUFFIX;
}

std::string BaseMangler::MangleType(const AST::Type& type, const Decl* context) const
{
    TypeMangler types(context);
    std::string out;
    types.Type(out, &type);
    return out;
}

// Built in full, as no outer chain is given. Unlike Mangle, it does not write `prefix`.
std::string BaseMangler::ExportId(const Decl& decl) const
{
    std::string id;
    Chain own;
    FillExportId(decl, nullptr, id, own);
    return id;
}

// Writes the id and fills `own` so that the ids of members can start from it. `own.id` points at
// `id`, which therefore has to stay in place, with its text kept, while members are built. `id`
// must not be the string behind `outer`, because it is cleared before that one is read.
void BaseMangler::FillExportId(const Decl& decl, const Chain* outer, std::string& id, Chain& own) const
{
    TypeMangler types(&decl);
    id.clear();
    // Reuse needs stored text that belongs to the direct parent and has no contextual parts;
    // otherwise the whole chain is written anew.
    if (outer != nullptr && outer->decl != nullptr && outer->decl == decl.outerDecl.get() && outer->extendable) {
        // A member's entity is a name and a few type codes.
        id.reserve(outer->length + 16);
        id.append(*outer->id, 0, outer->length);
        types.SetExpansions(outer->aliasExpansions);
        AppendEntity(id, decl, types);
    } else {
        id.reserve(64);
        id += MANGLE_QUORVEL_PREFIX;
        id += MANGLE_NESTED_PREFIX;
        AppendPackage(id, PackageOf(decl));
        // An extend and its members start from the extended type, without the file part, and the
        // chain then skips the extend itself.
        if (auto* extend = NodeAs<ExtendDecl>(&TopOf(decl))) {
            id += MANGLE_EXTEND_PREFIX;
            types.Type(id, extend->extendedType.get());
            AppendChain(id, decl, 1, types);
        } else {
            AppendFile(id, decl);
            AppendChain(id, decl, 0, types);
        }
    }
    own.decl = &decl;
    own.id = &id;
    // Measured before the inherited types, the extend's file and the end mark are added, so a
    // member's text continues right after the declaration's own link. The alias count and the
    // contextual flag are taken at the same point for the same reason.
    own.length = id.size();
    own.aliasExpansions = types.Expansions();
    own.extendable = !types.Contextual();
    // An extend itself carries the types it adds and its file.
    if (decl.astKind == ASTKind::EXTEND_DECL && !decl.outerDecl) {
        AppendInheritedTypes(id, static_cast<const ExtendDecl&>(decl), types);
        id += MANGLE_FILE_ID_PREFIX;
        if (decl.curFile && decl.curFile->fileID != 0) {
            AppendLen(id, decl.curFile->filePath);
        } else {
            id += '0';
        }
    }
    id += MANGLE_SUFFIX;
}

} // namespace Quorvel
