// The AST query helpers.
#include "tools/qvcompat/ast/ast_queries.h"

#include "quorvel/ast/kind_cast.h"

using namespace QvAst;
using Quorvel::AST::AnnotationKind;
using Quorvel::AST::ASTKind;
using Quorvel::AST::Attribute;
using Quorvel::AST::FuncBody;
using Quorvel::AST::FuncDecl;
using Quorvel::AST::FuncParam;
using Quorvel::AST::Generic;
using Quorvel::AST::ImportSpec;
using Quorvel::AST::InheritableDecl;
using Quorvel::AST::Ty;
using Quorvel::AST::TypeAliasDecl;
using Quorvel::AST::TypeKind;
using Quorvel::AST::VarDecl;

namespace {

// Answers yes/no, count and look-up questions about AST nodes for the compatibility checker,
// without changing a node. Most queries pass their node through the small helpers at the top,
// which test the kind or an attribute or cast by kind, and turn a failed test into a neutral
// answer: false, 0, null or an empty text. Parameter lists are reached through the function's
// body, which must then be present. The queries keep no state between calls and can be made in any
// order.
bool HasKind(Ptr<const Node> node, ASTKind kind)
{
    return node && node->astKind == kind;
}

bool Carries(Ptr<const Node> node, Attribute attr)
{
    return node && node->TestAttr(attr);
}

// By node kind (the kind names the node's class), not by run-time type information.
template <typename T>
const T* As(Ptr<const Node> node)
{
    // A node of another kind gives null, so callers test the result before they use it.
    return Quorvel::AST::NodeAs<T>(node.get());
}

// The function declaration behind a node of kind func_decl, else null.
const FuncDecl* AsFunc(Ptr<const Node> node)
{
    return IsFuncDecl(node) ? As<FuncDecl>(node) : nullptr;
}

// The body must have at least one list, since front() on an empty container is undefined; callers
// test paramLists.empty() first.
const Quorvel::AST::FuncParamList& FirstParamList(const FuncBody& body)
{
    return *body.paramLists.front();
}

// The generic part a count is taken from: the function body's, else the declaration's own.
const Generic* CountedGeneric(Ptr<const Node> node)
{
    if (const FuncDecl* func = AsFunc(node); func != nullptr) {
        // A function without a body raises NullPointerException here, even if the declaration has
        // a generic part of its own.
        const FuncBody& body = *func->funcBody;
        // A body without a generic part falls through to the declaration's own. GetGeneric has no
        // such fallback, so the counts can be non-zero where it returns null.
        if (body.generic) {
            return body.generic.get();
        }
    }
    const Decl* decl = As<Decl>(node);
    return decl != nullptr ? decl->generic.get() : nullptr;
}

} // namespace

bool IsFuncDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::FUNC_DECL);
}
bool IsClassDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::CLASS_DECL);
}
bool IsInterfaceDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::INTERFACE_DECL);
}
bool IsExtendDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::EXTEND_DECL);
}
bool IsEnumDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::ENUM_DECL);
}
bool IsStructDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::STRUCT_DECL);
}
bool IsTypeAliasDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::TYPE_ALIAS_DECL);
}
bool IsVarDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::VAR_DECL);
}
bool IsPropDecl(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::PROP_DECL);
}
bool IsImportSpec(Ptr<const Node> node)
{
    return HasKind(node, ASTKind::IMPORT_SPEC);
}

// Takes a bare bit number, which lets the ATTRIBUTE_ constants be tested although the Attribute
// enumeration has no name for them.
bool HasAttributeBit(Ptr<const Node> node, unsigned int bit)
{
    return node && node->attributes.TestAttr(bit);
}

bool HasAttribute(Ptr<const Node> node, Attribute attr)
{
    return Carries(node, attr);
}
bool IsGlobalDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::GLOBAL);
}
bool HasAttribute5(Ptr<const Node> node)
{
    return HasAttributeBit(node, ATTRIBUTE_5);
}
bool IsStaticDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::STATIC);
}
bool IsPublicDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::PUBLIC);
}
bool IsProtectedDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::PROTECTED);
}
bool IsPublicOrProtectedDecl(Ptr<const Node> node)
{
    return IsPublicDecl(node) || IsProtectedDecl(node);
}
bool IsOpenDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::OPEN);
}
bool HasAttribute21(Ptr<const Node> node)
{
    return HasAttributeBit(node, ATTRIBUTE_21);
}
bool IsMutDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::MUT);
}
bool IsConstructorDecl(Ptr<const Node> node)
{
    return Carries(node, Attribute::CONSTRUCTOR);
}
// Both tests are needed: CONSTRUCTOR alone is also set on nodes that are not functions.
bool IsConstructorFunc(Ptr<const Node> node)
{
    return IsFuncDecl(node) && IsConstructorDecl(node);
}
bool IsFuncOrPropDecl(Ptr<const Node> node)
{
    return IsFuncDecl(node) || IsPropDecl(node);
}

// The pair's members have no names, so callers rely on the order: UNSAFE first, C second.
std::pair<bool, bool> GetUnsafeAndCAttributes(Ptr<const Decl> decl)
{
    const auto& attrs = decl->attributes;
    return {attrs.TestAttr(Attribute::UNSAFE), attrs.TestAttr(Attribute::C)};
}

// C comes second, as in GetUnsafeAndCAttributes; only the first member differs.
std::pair<bool, bool> GetCallConvAttributes(Ptr<const Decl> decl)
{
    const auto& attrs = decl->attributes;
    return {attrs.TestAttr(ATTRIBUTE_47), attrs.TestAttr(Attribute::C)};
}

bool IsConstDecl(Ptr<const Node> node)
{
    // A variable's answer is final; only a node that is no variable goes on to the function test,
    // and any other kind is false.
    if (const auto* var = As<VarDecl>(node); var != nullptr) {
        return var->IsConst();
    }
    if (const auto* func = As<FuncDecl>(node); func != nullptr) {
        return func->IsConst();
    }
    return false;
}

bool HasFrozenAnnotation(Ptr<const Node> node)
{
    const Decl* decl = As<Decl>(node);
    if (decl == nullptr) {
        return false;
    }
    // One matching annotation is enough, so repeated ones make no difference.
    for (const auto& annotation : decl->annotations) {
        if (annotation->kind == AnnotationKind::FROZEN) {
            return true;
        }
    }
    return false;
}

// The two nodes must share the same reason: one that is only const and one that is only frozen
// give false.
bool AreBothConstOrFrozen(Ptr<const Node> a, Ptr<const Node> b)
{
    if (IsConstDecl(a) && IsConstDecl(b)) {
        return true;
    }
    return HasFrozenAnnotation(a) && HasFrozenAnnotation(b);
}

bool IsDeclaredVar(Ptr<const Node> node)
{
    const auto* var = As<VarDecl>(node);
    return var != nullptr && var->isVar;
}

bool IsLetVar(Ptr<const VarDecl> var)
{
    // With the const case excluded as well, what remains is neither var nor const.
    return !var->isVar && !var->IsConst();
}

bool IsMemberVarParam(Ptr<const Node> node)
{
    const auto* var = As<VarDecl>(node);
    return var != nullptr && var->isMemberParam;
}

// Compares the first parameter lists only: a function with lists of 1 and 2 parameters matches one
// with a single list of 1, although GetParamCount gives 3 and 1.
bool HasSameParamCount(Ptr<const Node> a, Ptr<const Node> b)
{
    const FuncDecl* fa = AsFunc(a);
    const FuncDecl* fb = AsFunc(b);
    if (fa == nullptr || fb == nullptr) {
        return false;
    }
    const FuncBody& ba = *fa->funcBody;
    // A body with no list at all gives false, even when the other function has none either.
    if (ba.paramLists.empty()) {
        return false;
    }
    std::size_t countA = FirstParamList(ba).params.size();
    const FuncBody& bb = *fb->funcBody;
    if (bb.paramLists.empty()) {
        return false;
    }
    return countA == FirstParamList(bb).params.size();
}

namespace {

// The parameters over all lists of a function that `keep` accepts; 0 for anything else.
template <typename Keep>
std::uint64_t CountParams(Ptr<const Node> node, Keep keep)
{
    const FuncDecl* func = AsFunc(node);
    if (func == nullptr) {
        return 0;
    }
    std::uint64_t count = 0;
    // Every list counts, not just the first: lists of 2 and 1 parameters give up to 3.
    for (const auto& list : func->funcBody->paramLists) {
        for (const auto& param : list->params) {
            count += keep(param.get()) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

std::uint64_t GetParamCount(Ptr<const Node> node)
{
    // The pointer is ignored, so a null entry would count as well; CountMemberVarParams skips it.
    return CountParams(node, [](const FuncParam*) { return true; });
}

std::uint64_t CountMemberVarParams(Ptr<const Node> node)
{
    return CountParams(node, [](const FuncParam* param) { return param != nullptr && param->isMemberParam; });
}

// The index runs over the first list only. With lists of 2 and 1 parameters, index 2 gives null
// although GetParamCount is 3, so that count is no safe bound for a loop that uses the result
// untested.
Ptr<FuncParam> GetParam(Ptr<const Node> node, std::uint64_t index)
{
    const FuncDecl* func = AsFunc(node);
    if (func == nullptr) {
        return nullptr;
    }
    const FuncBody& body = *func->funcBody;
    if (body.paramLists.empty()) {
        return nullptr;
    }
    const auto& params = FirstParamList(body).params;
    // The parameter list keeps ownership of the parameter.
    return index < params.size() ? Ptr<FuncParam>(params[index].get()) : nullptr;
}

bool IsNamedParam(Ptr<const Node> node)
{
    const auto* param = As<FuncParam>(node);
    return param != nullptr && param->isNamedParam;
}

bool HasDefaultValue(Ptr<const Node> node)
{
    const auto* param = As<FuncParam>(node);
    // Either field is enough, so a parameter with only desugarDecl set also counts as having a
    // default.
    return param != nullptr && (param->assignment || param->desugarDecl);
}

std::string GetParamName(Ptr<const Node> node)
{
    const auto* param = As<FuncParam>(node);
    // An empty text can mean that the node is no parameter, so it does not prove that a parameter
    // lacks a name.
    return param != nullptr ? param->identifier.GetRawText() : std::string();
}

// The span looks into the declaration's own member list: it must not outlive the declaration, nor
// be kept while that list grows or shrinks.
std::span<const OwnedPtr<Decl>> MemberDecls(const Decl& decl)
{
    // Class, interface and struct are unrelated to the lambda except that each has body->decls; a
    // generic parameter lets them share the null tests.
    auto bodied = [](const auto* owner) -> std::span<const OwnedPtr<Decl>> {
        if (owner == nullptr || !owner->body) {
            return {};
        }
        return owner->body->decls;
    };
    // Enums and extends hold their members directly, so they have no body to test.
    switch (decl.astKind) {
        case ASTKind::CLASS_DECL: return bodied(As<Quorvel::AST::ClassDecl>(&decl));
        case ASTKind::INTERFACE_DECL: return bodied(As<Quorvel::AST::InterfaceDecl>(&decl));
        case ASTKind::STRUCT_DECL: return bodied(As<Quorvel::AST::StructDecl>(&decl));
        case ASTKind::ENUM_DECL: {
            const auto* enumDecl = As<Quorvel::AST::EnumDecl>(&decl);
            return enumDecl != nullptr ? std::span<const OwnedPtr<Decl>>(enumDecl->members)
                                       : std::span<const OwnedPtr<Decl>>();
        }
        case ASTKind::EXTEND_DECL: {
            const auto* extend = As<Quorvel::AST::ExtendDecl>(&decl);
            return extend != nullptr ? std::span<const OwnedPtr<Decl>>(extend->members)
                                     : std::span<const OwnedPtr<Decl>>();
        }
        default: return {};
    }
}

Ptr<Generic> GetGeneric(Ptr<const Node> node)
{
    const Decl* decl = As<Decl>(node);
    if (decl == nullptr) {
        return nullptr;
    }
    // Where there is a body, its generic part is the answer even if null; the declaration's own is
    // used only for other nodes and functions without a body.
    if (const FuncDecl* func = AsFunc(node); func != nullptr && func->funcBody) {
        return func->funcBody->generic.get();
    }
    return decl->generic.get();
}

std::uint64_t GetGenericParamCount(Ptr<const Node> node)
{
    const Generic* generic = CountedGeneric(node);
    return generic != nullptr ? generic->typeParameters.size() : 0;
}

std::uint64_t GetGenericConstraintCount(Ptr<const Node> node)
{
    const Generic* generic = CountedGeneric(node);
    return generic != nullptr ? generic->genericConstraints.size() : 0;
}

std::uint64_t GetGenericUpperBoundCount(Ptr<const Node> node)
{
    const Generic* generic = CountedGeneric(node);
    if (generic == nullptr) {
        return 0;
    }
    // Sums bounds, not constraints: one constraint with 2 bounds and another with 1 give 3, while
    // GetGenericConstraintCount gives 2.
    std::uint64_t count = 0;
    for (const auto& constraint : generic->genericConstraints) {
        count += constraint->upperBounds.size();
    }
    return count;
}

bool IsSameIdentifier(Ptr<const Node> a, Ptr<const Node> b)
{
    const Decl* da = As<Decl>(a);
    const Decl* db = As<Decl>(b);
    return da != nullptr && db != nullptr && IsSameRawText(da->identifier, db->identifier);
}

bool IsSameRawText(const Quorvel::SrcIdentifier& a, const Quorvel::SrcIdentifier& b)
{
    // With equal flags the plain values decide, which saves building two strings. With different
    // flags the values alone could agree while the raw texts differ.
    if (a.isRaw == b.isRaw) {
        return a.Val() == b.Val();
    }
    return a.GetRawText() == b.GetRawText();
}

bool IsSameImportPath(Ptr<const Node> a, Ptr<const Node> b)
{
    const auto* ia = As<ImportSpec>(a);
    const auto* ib = As<ImportSpec>(b);
    // Both imports must have isDecl set; otherwise the answer is false even for equal paths.
    if (ia == nullptr || ib == nullptr || !ia->content.isDecl || !ib->content.isDecl) {
        return false;
    }
    // Only the prefix paths are compared, so two imports that differ in the rest of their content
    // still match.
    return ia->content.prefixPaths == ib->content.prefixPaths;
}

Ptr<Decl> FindNewDecl(Ptr<Decl> oldDecl, const DeclMap& map)
{
    auto found = map.find(oldDecl);
    // Null means that the map has no entry for the old declaration.
    return found != map.end() ? found->second : nullptr;
}

// Tells whether only added members follow `decl`. With members a, b, c, d and b and d added, d
// gives true, but b gives false because the walk meets c first. `decl` is matched before the added
// test, so it is not itself checked against `added`.
bool IsAppendedMember(Ptr<Decl> decl, const DeclSet& added, const std::vector<Ptr<Decl>>& members)
{
    return IsInAddedTail(decl, members, [&added](Ptr<Decl> member) { return added.count(member) != 0; });
}

std::uint64_t GetBodyHash(Ptr<const Node> node)
{
    const Decl* decl = As<Decl>(node);
    // 0 also stands for a node that is no declaration, so two such nodes compare as equal.
    return decl != nullptr ? decl->hash : 0;
}

Ptr<Ty> GetTy(Ptr<const Node> node)
{
    return node->ty;
}

Ptr<Ty> GetAliasedTy(Ptr<const Node> node)
{
    if (!IsTypeAliasDecl(node)) {
        return nullptr;
    }
    const auto* alias = As<TypeAliasDecl>(node);
    if (alias == nullptr) {
        return nullptr;
    }
    // This is the type on the alias's right-hand side, not the type of the alias node itself,
    // which GetTy gives.
    return alias->type->ty;
}

bool IsClassLikeTy(Ptr<const Ty> ty)
{
    return ty && ty->IsClassLike();
}

bool IsNonRootClassType(const OwnedPtr<Quorvel::AST::Type>& node)
{
    if (!node || !node->ty || node->ty->kind != TypeKind::CLASS) {
        return false;
    }
    // The root class is known only by its printed form, so a change to what Ty::ToString prints
    // would make it count as an ordinary class.
    return Ty::ToString(node->ty.get()) != "Class-Object";
}

bool IsInterfaceType(const OwnedPtr<Quorvel::AST::Type>& node)
{
    return node && node->ty && node->ty->kind == TypeKind::INTERFACE;
}

std::int64_t CountInheritedTypes(Ptr<const InheritableDecl> decl, const InheritedTypePredicate& predicate)
{
    std::int64_t count = 0;
    for (const auto& type : decl->inheritedTypes) {
        // Null entries reach the predicate too, so it must accept them; both predicates of this
        // file answer false.
        if (predicate(type)) {
            ++count;
        }
    }
    return count;
}

std::unordered_set<std::string> CollectInheritedTypeNames(Ptr<const InheritableDecl> decl,
                                                          const InheritedTypePredicate& predicate)
{
    std::unordered_set<std::string> names;
    for (const auto& type : decl->inheritedTypes) {
        // The predicate must reject null entries, since an accepted one is dereferenced next.
        if (predicate(type)) {
            // Equal texts merge in the set, so its size can be smaller than the result of
            // CountInheritedTypes for the same predicate.
            names.insert(type->ToString());
        }
    }
    return names;
}

std::unordered_set<std::string> CollectInterfaceNames(Ptr<const Node> node)
{
    std::unordered_set<std::string> names;
    const auto* decl = As<InheritableDecl>(node);
    // A declaration without the GLOBAL attribute gives an empty set, whatever it inherits.
    if (decl == nullptr || !IsGlobalDecl(node)) {
        return names;
    }
    for (const auto& type : decl->inheritedTypes) {
        if (type && type->ty && type->ty->kind == TypeKind::INTERFACE) {
            names.insert(type->ToString());
        }
    }
    return names;
}

std::set<std::uint64_t> MakeIndexSet(std::uint64_t first, std::uint64_t last)
{
    std::set<std::uint64_t> indexes;
    // `last` is left out: 2 and 5 give {2, 3, 4}, and first >= last gives an empty set.
    for (std::uint64_t i = first; i < last; ++i) {
        // The indexes ascend, so the end is the right hint and each insertion takes amortised
        // constant time.
        indexes.insert(indexes.end(), i);
    }
    return indexes;
}

bool AllDeclsMatch(const DeclSet& decls, const std::function<bool(Ptr<Decl>)>& predicate)
{
    bool all = true;
    for (const auto& decl : decls) {
        // The predicate stands before `all` so that it runs for every declaration, even after a
        // failure; swapping the two would skip the later calls and any effects they have. An empty
        // set gives true.
        all = predicate(decl) && all;
    }
    return all;
}

bool IsNullOrMatches(Ptr<Decl> decl, const std::function<bool(Ptr<Decl>)>& predicate)
{
    // Null counts as a match, and the predicate is never called with it.
    return !decl || predicate(decl);
}

// A null side gives the other one, so null can start a running minimum; two nulls give null.
Ptr<Node> MinByTag(Ptr<Node> a, Ptr<Node> b)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    // Tags compare as unsigned 32-bit numbers, and equal tags give b.
    return static_cast<std::uint32_t>(a->tag) < static_cast<std::uint32_t>(b->tag) ? a : b;
}

Ptr<Node> MaxByTag(Ptr<Node> a, Ptr<Node> b)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    // Equal tags give b here too, so for a tie MinByTag and MaxByTag return the same node.
    return static_cast<std::uint32_t>(a->tag) > static_cast<std::uint32_t>(b->tag) ? a : b;
}
