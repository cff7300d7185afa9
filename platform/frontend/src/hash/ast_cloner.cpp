// Deep copy of AST subtrees, class by class.
#include "quorvel/hash/ast_cloner.h"

#include "quorvel/ast/ast.h"
#include "quorvel/ast/kind_cast.h"

namespace Quorvel::AST {

// Copies a syntax subtree into new nodes that own their children. Copy sends each node through
// CopyByClass, which handles expressions and helper nodes itself and passes the rest to CopyType
// or CopyDecl; these call Own and OwnList for the children, which lead back to Copy. The visitor
// sees each source and copy pair after the children's pairs. Links that do not own their node,
// such as target, are copied as they are, so they still lead to the source's declarations even
// when those were copied as well.
void DefaultVisitFunc(Node&, Node&) {}

namespace {

// Lives for one clone call. It keeps only a reference to the visitor, so the visitor must outlive
// it.
class Cloner {
public:
    explicit Cloner(const VisitFunc& visitor) : visitor(visitor) {}

    OwnedPtr<Node> Copy(Node* src)
    {
        if (src == nullptr) {
            return nullptr;
        }
        OwnedPtr<Node> copy = CopyByClass(*src);
        // The visitor runs when the copy has all its children, but before the parent stores it or
        // corrects its back links. A visitor that tests false is skipped, as is a node whose class
        // has no copy.
        if (copy && visitor) {
            visitor(*src, *copy);
        }
        return copy;
    }

    template <typename T>
    OwnedPtr<T> Own(const OwnedPtr<T>& src)
    {
        OwnedPtr<Node> copy = Copy(src.get());
        // release() hands the node over, so just one pointer owns it. The cast relies on the copy
        // being a T, so a new branch in the copy functions must build the same class it tests for.
        return OwnedPtr<T>(static_cast<T*>(copy.release()));
    }

    template <typename T>
    std::vector<OwnedPtr<T>> OwnList(const std::vector<OwnedPtr<T>>& src)
    {
        std::vector<OwnedPtr<T>> out;
        out.reserve(src.size());
        for (const auto& item : src) {
            // A null item stays as a null entry, so positions in the copy match those in the
            // source.
            out.push_back(Own(item));
        }
        return out;
    }

private:
    // Fills the fields common to all nodes. It leaves out astKind, which comes from constructing
    // the new object, and inArena, which must describe the copy's own memory for operator delete
    // to work.
    static void Base(const Node& src, Node& dst)
    {
        dst.begin = src.begin;
        dst.end = src.end;
        dst.attributes = src.attributes;
        // The semantic type is shared with the source, not cloned.
        dst.ty = src.ty;
        dst.tag = src.tag;
    }

    // Extends Base for declarations. Annotations and generic parameters are owned and so copied
    // deeply.
    void DeclBase(const Decl& src, Decl& dst)
    {
        Base(src, dst);
        dst.identifier = src.identifier;
        dst.annotations = OwnList(src.annotations.Items());
        dst.generic = Own(src.generic);
        // Still the source's enclosing declaration. A caller that puts the copy elsewhere has to
        // set it; within this class only the accessors of a PropDecl get a new one.
        dst.outerDecl = src.outerDecl;
        dst.curFile = src.curFile;
        // The mangled name, export id and hash are taken over and not computed again, so the copy
        // carries the same identity as its source.
        dst.mangledName = src.mangledName;
        dst.exportId = src.exportId;
        dst.hash = src.hash;
        dst.keywordPos = src.keywordPos;
        dst.isConst = src.isConst;
    }

    // Used for VarDecl and for FuncParam and PropDecl, which derive from it. Their own fields are
    // added by the caller.
    void VarBase(const VarDecl& src, VarDecl& dst)
    {
        DeclBase(src, dst);
        dst.type = Own(src.type);
        dst.initializer = Own(src.initializer);
        dst.isVar = src.isVar;
        dst.isMemberParam = src.isMemberParam;
    }

    OwnedPtr<Node> CopyByClass(Node& n);
    OwnedPtr<Node> CopyDecl(Node& n);
    OwnedPtr<Node> CopyType(Node& n);

    const VisitFunc& visitor;
};

template <typename T>
OwnedPtr<T> Fresh()
{
    // Allocation goes through Node::operator new, so the copy lies in the arena when a scope is
    // active and on the heap otherwise.
    return OwnedPtr<T>(new T());
}

// Copies type nodes, with nested types copied deeply. Every branch starts with Base and then adds
// the fields of its class.
OwnedPtr<Node> Cloner::CopyType(Node& n)
{
    if (auto* t = NodeAs<RefType>(&n)) {
        auto c = Fresh<RefType>();
        Base(*t, *c);
        c->ref = t->ref;
        c->typeArguments = OwnList(t->typeArguments);
        // The declaration link is copied, not looked up again, so the copied type refers to the
        // same declaration.
        c->target = t->target;
        return c;
    }
    if (auto* t = NodeAs<QualifiedType>(&n)) {
        auto c = Fresh<QualifiedType>();
        Base(*t, *c);
        c->baseType = Own(t->baseType);
        c->field = t->field;
        c->typeArguments = OwnList(t->typeArguments);
        c->target = t->target;
        return c;
    }
    if (auto* t = NodeAs<OptionType>(&n)) {
        auto c = Fresh<OptionType>();
        Base(*t, *c);
        c->componentType = Own(t->componentType);
        return c;
    }
    if (auto* t = NodeAs<PrimitiveType>(&n)) {
        auto c = Fresh<PrimitiveType>();
        Base(*t, *c);
        c->str = t->str;
        c->kind = t->kind;
        return c;
    }
    if (auto* t = NodeAs<ParenType>(&n)) {
        auto c = Fresh<ParenType>();
        Base(*t, *c);
        c->type = Own(t->type);
        return c;
    }
    if (auto* t = NodeAs<FuncType>(&n)) {
        auto c = Fresh<FuncType>();
        Base(*t, *c);
        c->paramTypes = OwnList(t->paramTypes);
        c->retType = Own(t->retType);
        c->isC = t->isC;
        return c;
    }
    if (auto* t = NodeAs<TupleType>(&n)) {
        auto c = Fresh<TupleType>();
        Base(*t, *c);
        c->fieldTypes = OwnList(t->fieldTypes);
        return c;
    }
    if (auto* t = NodeAs<ThisType>(&n)) {
        auto c = Fresh<ThisType>();
        Base(*t, *c);
        return c;
    }
    // A type class without a branch above yields null, which leaves an empty slot in the parent's
    // copy.
    return nullptr;
}

OwnedPtr<Node> Cloner::CopyDecl(Node& n)
{
    // FuncParam and PropDecl are also VarDecls, so they must be tested before the VarDecl branch,
    // which would otherwise match them and drop their extra fields.
    if (auto* d = NodeAs<FuncParam>(&n)) {
        auto c = Fresh<FuncParam>();
        VarBase(*d, *c);
        c->isNamedParam = d->isNamedParam;
        c->assignment = Own(d->assignment);
        c->desugarDecl = Own(d->desugarDecl);
        return c;
    }
    if (auto* d = NodeAs<PropDecl>(&n)) {
        auto c = Fresh<PropDecl>();
        VarBase(*d, *c);
        c->getters = OwnList(d->getters);
        c->setters = OwnList(d->setters);
        // Each accessor was copied with the owner links of its source, so both links are now
        // turned to the new property. This happens after the visitor has seen the accessor, which
        // therefore still shows the old owner at that point.
        for (auto& f : c->getters) {
            if (f) {
                f->ownerFunc = c.get();
                f->outerDecl = c.get();
            }
        }
        for (auto& f : c->setters) {
            if (f) {
                f->ownerFunc = c.get();
                f->outerDecl = c.get();
            }
        }
        return c;
    }
    if (auto* d = NodeAs<VarDecl>(&n)) {
        auto c = Fresh<VarDecl>();
        VarBase(*d, *c);
        return c;
    }
    if (auto* d = NodeAs<FuncDecl>(&n)) {
        auto c = Fresh<FuncDecl>();
        DeclBase(*d, *c);
        c->funcBody = Own(d->funcBody);
        // The body's copy still names the source function until this line. The address stays valid
        // after the return, because only ownership of the node moves.
        if (c->funcBody) {
            c->funcBody->funcDecl = c.get();
        }
        // Keeps the source's owner. When the function is copied as part of a PropDecl, that branch
        // replaces it afterwards.
        c->ownerFunc = d->ownerFunc;
        c->isGetter = d->isGetter;
        c->isSetter = d->isSetter;
        return c;
    }
    if (auto* d = NodeAs<PrimaryCtorDecl>(&n)) {
        auto c = Fresh<PrimaryCtorDecl>();
        DeclBase(*d, *c);
        c->funcBody = Own(d->funcBody);
        if (c->funcBody) {
            c->funcBody->funcDecl = c.get();
        }
        return c;
    }
    if (auto* d = NodeAs<TypeAliasDecl>(&n)) {
        auto c = Fresh<TypeAliasDecl>();
        DeclBase(*d, *c);
        c->type = Own(d->type);
        return c;
    }
    if (auto* d = NodeAs<GenericParamDecl>(&n)) {
        auto c = Fresh<GenericParamDecl>();
        DeclBase(*d, *c);
        return c;
    }
    // Declaration classes without a branch above give null and are not partly copied.
    return nullptr;
}

OwnedPtr<Node> Cloner::CopyByClass(Node& n)
{
    if (auto* e = NodeAs<LitConstExpr>(&n)) {
        auto c = Fresh<LitConstExpr>();
        Base(*e, *c);
        c->kind = e->kind;
        c->stringValue = e->stringValue;
        c->rawString = e->rawString;
        return c;
    }
    if (auto* e = NodeAs<RefExpr>(&n)) {
        auto c = Fresh<RefExpr>();
        Base(*e, *c);
        // Takes the whole reference, including the target that RefExpr::GetTarget reads.
        c->ref = e->ref;
        c->typeArguments = OwnList(e->typeArguments);
        c->isThis = e->isThis;
        c->isSuper = e->isSuper;
        return c;
    }
    if (auto* e = NodeAs<FuncArg>(&n)) {
        auto c = Fresh<FuncArg>();
        Base(*e, *c);
        c->name = e->name;
        c->expr = Own(e->expr);
        return c;
    }
    if (auto* e = NodeAs<CallExpr>(&n)) {
        auto c = Fresh<CallExpr>();
        Base(*e, *c);
        c->baseFunc = Own(e->baseFunc);
        c->args = OwnList(e->args);
        // The call still resolves to the source's function, even if that function is part of the
        // copied subtree.
        c->resolvedFunction = e->resolvedFunction;
        return c;
    }
    if (auto* e = NodeAs<ParenExpr>(&n)) {
        auto c = Fresh<ParenExpr>();
        Base(*e, *c);
        c->expr = Own(e->expr);
        return c;
    }
    if (auto* e = NodeAs<MemberAccessExpr>(&n)) {
        auto c = Fresh<MemberAccessExpr>();
        Base(*e, *c);
        c->baseExpr = Own(e->baseExpr);
        c->field = e->field;
        c->typeArguments = OwnList(e->typeArguments);
        c->target = e->target;
        return c;
    }
    if (auto* e = NodeAs<ReturnExpr>(&n)) {
        auto c = Fresh<ReturnExpr>();
        Base(*e, *c);
        c->expr = Own(e->expr);
        return c;
    }
    if (auto* e = NodeAs<AssignExpr>(&n)) {
        auto c = Fresh<AssignExpr>();
        Base(*e, *c);
        c->op = e->op;
        c->leftValue = Own(e->leftValue);
        c->rightExpr = Own(e->rightExpr);
        return c;
    }
    if (auto* e = NodeAs<UnaryExpr>(&n)) {
        auto c = Fresh<UnaryExpr>();
        Base(*e, *c);
        c->op = e->op;
        c->expr = Own(e->expr);
        return c;
    }
    if (auto* e = NodeAs<BinaryExpr>(&n)) {
        auto c = Fresh<BinaryExpr>();
        Base(*e, *c);
        c->op = e->op;
        c->leftExpr = Own(e->leftExpr);
        c->rightExpr = Own(e->rightExpr);
        return c;
    }
    if (auto* e = NodeAs<Block>(&n)) {
        auto c = Fresh<Block>();
        Base(*e, *c);
        c->body = OwnList(e->body);
        return c;
    }
    if (auto* e = NodeAs<IfExpr>(&n)) {
        auto c = Fresh<IfExpr>();
        Base(*e, *c);
        c->condExpr = Own(e->condExpr);
        c->thenBody = Own(e->thenBody);
        c->elseBody = Own(e->elseBody);
        return c;
    }
    if (auto* e = NodeAs<ArrayLitExpr>(&n)) {
        auto c = Fresh<ArrayLitExpr>();
        Base(*e, *c);
        c->children = OwnList(e->children);
        return c;
    }
    if (auto* e = NodeAs<TupleLitExpr>(&n)) {
        auto c = Fresh<TupleLitExpr>();
        Base(*e, *c);
        c->children = OwnList(e->children);
        return c;
    }
    if (auto* a = NodeAs<Annotation>(&n)) {
        auto c = Fresh<Annotation>();
        Base(*a, *c);
        c->kind = a->kind;
        c->identifier = a->identifier;
        c->args = OwnList(a->args);
        return c;
    }
    if (auto* g = NodeAs<Generic>(&n)) {
        auto c = Fresh<Generic>();
        Base(*g, *c);
        c->typeParameters = OwnList(g->typeParameters);
        c->genericConstraints = OwnList(g->genericConstraints);
        return c;
    }
    if (auto* g = NodeAs<GenericConstraint>(&n)) {
        auto c = Fresh<GenericConstraint>();
        Base(*g, *c);
        c->type = Own(g->type);
        c->upperBounds = OwnList(g->upperBounds);
        return c;
    }
    if (auto* l = NodeAs<FuncParamList>(&n)) {
        auto c = Fresh<FuncParamList>();
        Base(*l, *c);
        c->params = OwnList(l->params);
        return c;
    }
    if (auto* b = NodeAs<FuncBody>(&n)) {
        auto c = Fresh<FuncBody>();
        Base(*b, *c);
        c->generic = Own(b->generic);
        c->paramLists = OwnList(b->paramLists);
        c->retType = Own(b->retType);
        c->body = Own(b->body);
        // Right for a body cloned on its own, which stays tied to the source function. The
        // FuncDecl and PrimaryCtorDecl branches overwrite it with their new node.
        c->funcDecl = b->funcDecl;
        return c;
    }
    // Type and Decl are base classes, so these tests catch every type or declaration node not
    // matched above.
    if (NodeAs<Type>(&n) != nullptr) {
        return CopyType(n);
    }
    if (NodeAs<Decl>(&n) != nullptr) {
        return CopyDecl(n);
    }
    return nullptr;
}

} // namespace

// Returns a new tree owned by the caller, or null for a null node or a root class that has no
// copy.
OwnedPtr<Node> ASTCloner::CloneWithRearrange(Ptr<Node> node, const VisitFunc& visitor)
{
    Cloner cloner(visitor);
    return cloner.Copy(node.get());
}

} // namespace Quorvel::AST
