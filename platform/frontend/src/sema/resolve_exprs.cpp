// Targets of the references in bodies, initializers and default values: locals, parameters,
// members (own and inherited), top-level and imported declarations, enum constructors, and the
// constructor a call of a type name targets (chosen by the number of arguments).
#include <unordered_set>

#include "analyser.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

// Walks the expressions of each declaration and writes the target and type of every name, member
// access and call it can settle. ResolveDeclExprs makes one ExprResolver per declaration, puts the
// parameters in its outermost frame and then resolves default values, body or initializer, and
// annotations. Resolve goes down the tree, while Lookup and Members collect candidates and Choose
// picks one by argument count. Operands are resolved before the nodes that read their targets.
std::size_t FirstListSize(const Decl& d)
{
    const FuncBody* body = nullptr;
    if (auto* f = NodeAs<FuncDecl>(&d)) {
        body = f->funcBody.get();
    }
    // A function without a parameter list counts as taking no arguments, so a call with none
    // matches it.
    if (body == nullptr || body->paramLists.empty() || !body->paramLists.front()) {
        return 0;
    }
    return body->paramLists.front()->params.size();
}

// Among same-named candidates: a function taking `arity` arguments when there is one (or, without
// a call, the first candidate).
Decl* Choose(const std::vector<Decl*>& found, int arity)
{
    if (found.empty()) {
        return nullptr;
    }
    if (arity >= 0) {
        for (Decl* d : found) {
            if (d->astKind == ASTKind::FUNC_DECL && FirstListSize(*d) == static_cast<std::size_t>(arity)) {
                return d;
            }
        }
    }
    // Without a match on the count the first candidate still wins: f(a) and f(a, b) called with
    // three arguments give f(a).
    return found.front();
}

// Holds references to the analyser and the scope, so it must not outlive either.
class ExprResolver {
public:
    ExprResolver(Analyser& a, const TypeScope& scope) : a(a), scope(scope) {}

    void PushParams(const FuncBody* body)
    {
        // Pushed even without a body, and never popped: the parameters stay visible as long as the
        // resolver lives. All parameter lists share this frame.
        locals.emplace_back();
        if (body == nullptr) {
            return;
        }
        for (const auto& l : body->paramLists) {
            if (!l) {
                continue;
            }
            for (const auto& p : l->params) {
                if (p) {
                    locals.back()[p->identifier.Val()] = p.get();
                }
            }
        }
    }

    // `arity` is the argument count when `n` is what a call calls, and -1 otherwise. Only names
    // and member accesses use it; the descent through other nodes drops it, so in `(f)(1)` the
    // name f is resolved as if it were not called.
    void Resolve(Node* n, int arity = -1)
    {
        if (n == nullptr) {
            return;
        }
        if (auto* block = NodeAs<Block>(n)) {
            locals.emplace_back();
            // Taken in order, so a local is found only by the items after its declaration; earlier
            // ones see an outer declaration of the name.
            for (auto& item : block->body) {
                Resolve(item.get());
            }
            locals.pop_back();
            return;
        }
        if (auto* var = NodeAs<VarDecl>(n); var && NodeAs<FuncParam>(n) == nullptr) {
            if (var->type) {
                a.ResolveTypeNode(*var->type, scope);
                var->ty = a.TyOfType(var->type.get(), scope);
            }
            // Resolved before the name is entered below, so in `let x = x + 1` the right-hand x is
            // an outer one.
            Resolve(var->initializer.get());
            // A local has no type before its declaration is met (one met again, when a range is
            // walked again, gets it anew).
            if (!var->type) {
                var->ty = a.InferredTy(var->initializer.get());
            }
            // An initializer outside any block or function has no frame, and back() on an empty
            // vector is undefined.
            if (!locals.empty()) {
                locals.back()[var->identifier.Val()] = var;
            }
            return;
        }
        if (auto* ref = NodeAs<RefExpr>(n)) {
            for (auto& t : ref->typeArguments) {
                if (t) {
                    a.ResolveTypeNode(*t, scope);
                    a.TyOfType(t.get(), scope);
                }
            }
            // `this` and `super` skip the name lookup. The target is assigned even when nothing is
            // found, which clears one from an earlier walk.
            ref->ref.target = ref->isThis || ref->isSuper ? ThisTarget(ref->isSuper)
                                                          : Lookup(ref->ref.identifier.Val(), arity);
            ref->ref.target = ToConstructor(ref->ref.target.get(), arity);
            // Read last, so that a called type name gets the type of the chosen constructor and
            // not of the type declaration.
            ref->ty = a.TargetTy(ref->ref.target.get());
            return;
        }
        if (auto* ma = NodeAs<MemberAccessExpr>(n)) {
            // Must come first, as TypeDeclOf reads the target this call writes.
            Resolve(ma->baseExpr.get());
            Decl* typeDecl = TypeDeclOf(ma->baseExpr.get());
            // With an unknown base the target and type of the access are left as they were.
            if (typeDecl != nullptr) {
                ma->target = ToConstructor(Choose(Members(*typeDecl, ma->field.Val()), arity), arity);
                ma->ty = a.TargetTy(ma->target.get());
            }
            return;
        }
        if (auto* call = NodeAs<CallExpr>(n)) {
            // For `f(1, 2)` the callee is resolved with arity 2; the arguments below get the
            // default of -1.
            Resolve(call->baseFunc.get(), static_cast<int>(call->args.size()));
            for (auto& arg : call->args) {
                if (arg) {
                    Resolve(arg->expr.get());
                }
            }
            Node* target = call->baseFunc ? call->baseFunc->GetTarget().get() : nullptr;
            // A callee that is a type without a fitting constructor, or a variable, is no
            // FuncDecl, so the call gets neither a function nor a type here.
            if (auto* f = NodeAs<FuncDecl>(target)) {
                call->resolvedFunction = f;
                if (auto* fty = dynamic_cast<FuncTy*>(f->ty.get())) {
                    call->ty = fty->retTy;
                }
            }
            return;
        }
        n->ForEachChild([&](const char*, int, Node& child) { Resolve(&child); });
    }

private:
    Decl* ThisTarget(bool super)
    {
        Decl* d = scope.thisDecl;
        if (super && d != nullptr) {
            // Interfaces may be listed before the class, so the first class is searched for;
            // without one `super` has no target.
            for (Decl* s : Supers(*d)) {
                if (s->astKind == ASTKind::CLASS_DECL) {
                    return s;
                }
            }
            return nullptr;
        }
        return d;
    }

    // A type name that is called stands for the constructor taking that many arguments.
    static Decl* ToConstructor(Decl* d, int arity)
    {
        // A type name that is not called keeps the type itself as its target.
        if (d == nullptr || arity < 0 || (d->astKind != ASTKind::CLASS_DECL && d->astKind != ASTKind::STRUCT_DECL)) {
            return d;
        }
        std::vector<Decl*> ctors;
        for (const auto& m : d->GetMemberDeclPtrs()) {
            // Relies on the CONSTRUCTOR attribute, which AddImplicitAttributes gives to functions
            // named init, so it must be set before expressions are resolved.
            if (m && m->astKind == ASTKind::FUNC_DECL && m->TestAttr(Attribute::CONSTRUCTOR)) {
                ctors.push_back(m.get());
            }
        }
        for (Decl* c : ctors) {
            if (FirstListSize(*c) == static_cast<std::size_t>(arity)) {
                return c;
            }
        }
        // With only init(a) declared, the call A() keeps A itself as its target.
        return d;
    }

    // The declarations a type inherits from (aliases followed), in order.
    std::vector<Decl*> Supers(Decl& d)
    {
        std::vector<Decl*> out;
        if (auto* inh = NodeAs<InheritableDecl>(&d)) {
            for (const auto& t : inh->inheritedTypes) {
                if (t) {
                    // A super type whose name was not resolved is left out.
                    if (Decl* s = Analyser::NominalBehind(NodeAs<Decl>(t->GetTarget().get()))) {
                        out.push_back(s);
                    }
                }
            }
        }
        return out;
    }

    // Members of a type with this name: its own, those of this package's extends of it, then
    // those of its super types (breadth first, each type once, no recursion).
    std::vector<Decl*> Members(Decl& type, const std::string& name)
    {
        std::vector<Decl*> out;
        // Holds each type ever queued, so an interface reached by two paths is searched once and
        // the loop ends.
        std::unordered_set<Decl*> seen{&type};
        std::vector<Decl*> queue{&type};
        // Indexed because the loop appends to `queue`, which would invalidate iterators. `d`
        // refers to the declaration and not to the vector's slot, so it survives the growth.
        for (std::size_t i = 0; i < queue.size(); ++i) {
            Decl& d = *queue[i];
            ForEachMember(d, [&](Decl& m) {
                // A primary constructor carries the type's name but is reached as its `init`.
                if (m.identifier.Val() == name && m.astKind != ASTKind::PRIMARY_CTOR_DECL) {
                    out.push_back(&m);
                }
            });
            for (ExtendDecl* e : a.ExtendsOf(d)) {
                for (const auto& m : e->members) {
                    if (m && m->identifier.Val() == name) {
                        out.push_back(m.get());
                    }
                }
            }
            for (Decl* s : Supers(d)) {
                if (seen.insert(s).second) {
                    queue.push_back(s);
                }
            }
        }
        // The order matters to Choose, which takes the first fit: an own member hides an inherited
        // one. The argument count goes first, though: with an own f(a) and an inherited f(a, b), a
        // call with two arguments gets the inherited one.
        return out;
    }

    // The nominal declaration of the value an expression gives, when it is known.
    Decl* TypeDeclOf(Expr* e)
    {
        // Works for names, in parentheses or not; any other expression, such as a call, gives
        // null.
        auto* ref = NodeAs<RefExpr>(e);
        if (ref == nullptr) {
            if (auto* p = NodeAs<ParenExpr>(e)) {
                return TypeDeclOf(p->expr.get());
            }
            return nullptr;
        }
        Decl* target = ref->ref.target.get();
        if (target == nullptr) {
            return nullptr;
        }
        // For a type name, as in `A.f`, the members are looked for in A itself.
        if (ref->isThis || ref->isSuper || IsTypeDecl(*target)) {
            return Analyser::NominalBehind(target);
        }
        // Uses the written type only; a variable whose type was inferred gives null.
        if (auto* v = NodeAs<VarDecl>(target); v && v->type) {
            return Analyser::NominalBehind(NodeAs<Decl>(v->type->GetTarget().get()));
        }
        return nullptr;
    }

    // The first place that knows the name wins: locals, members of the enclosing type, this
    // package, named imports, wildcard imports, the prelude, then enum constructors. A nearer
    // declaration thus hides a farther one even if only the farther one takes `arity` arguments.
    Decl* Lookup(const std::string& name, int arity)
    {
        // From the innermost frame outwards, so an inner local hides an outer one or a parameter.
        for (auto it = locals.rbegin(); it != locals.rend(); ++it) {
            if (auto found = it->find(name); found != it->end()) {
                return found->second;
            }
        }
        if (scope.thisDecl != nullptr) {
            if (Decl* m = Choose(Members(*scope.thisDecl, name), arity)) {
                return m;
            }
        }
        if (Decl* d = Choose(a.TopLevel(a.pkg, name), arity)) {
            return d;
        }
        if (scope.file != nullptr) {
            if (auto fit = a.imports.find(scope.file); fit != a.imports.end()) {
                if (auto nit = fit->second.named.find(name); nit != fit->second.named.end()) {
                    return nit->second;
                }
                for (Package* p : fit->second.wildcards) {
                    if (Decl* d = Choose(a.TopLevel(*p, name), arity)) {
                        return d;
                    }
                }
            }
        }
        if (a.ctx.prelude != nullptr) {
            if (Decl* d = Choose(a.TopLevel(*a.ctx.prelude, name), arity)) {
                return d;
            }
        }
        return EnumConstructor(name, arity);
    }

    // Enum constructors are visible unqualified wherever their enum is.
    Decl* EnumConstructor(const std::string& name, int arity)
    {
        std::vector<Decl*> found;
        auto scan = [&](Package& p) {
            for (const auto& file : p.files) {
                if (!file) {
                    continue;
                }
                for (const auto& d : file->decls) {
                    if (auto* e = NodeAs<EnumDecl>(d.get())) {
                        for (const auto& c : e->constructors) {
                            if (c && c->identifier.Val() == name) {
                                found.push_back(c.get());
                            }
                        }
                    }
                }
            }
        };
        scan(a.pkg);
        // The prelude can be the package under analysis, and scanning it twice would list each
        // constructor twice.
        if (a.ctx.prelude != nullptr && a.ctx.prelude != &a.pkg) {
            scan(*a.ctx.prelude);
        }
        return Choose(found, arity);
    }

    Analyser& a;
    const TypeScope& scope;
    // One frame per open block, innermost last, with the parameters at the bottom when there is a
    // body.
    std::vector<std::unordered_map<std::string, Decl*>> locals;
};

} // namespace

namespace {

// Whether a declaration holds anything the resolver reads: a body, default values, an
// initializer or annotations.
bool HasExpressions(Decl& d, const FuncBody* body)
{
    if (!d.annotations.empty()) {
        return true;
    }
    if (body != nullptr) {
        if (body->body) {
            return true;
        }
        for (const auto& l : body->paramLists) {
            if (l) {
                for (const auto& p : l->params) {
                    if (p && p->assignment) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
    auto* v = NodeAs<VarDecl>(&d);
    return v != nullptr && v->initializer;
}

} // namespace

// Members and accessors are handled by recursion, each with a resolver and scope of its own, so
// the locals of one are never seen by another.
void Analyser::ResolveDeclExprs(Decl& d, const TypeScope& scope)
{
    FuncBody* body = FuncBodyOf(d);
    if (HasExpressions(d, body)) {
        ExprResolver r(*this, scope);
        if (body != nullptr) {
            // Comes before the default values, so that these can name the parameters.
            r.PushParams(body);
            for (const auto& l : body->paramLists) {
                if (!l) {
                    continue;
                }
                for (const auto& p : l->params) {
                    if (p) {
                        r.Resolve(p->assignment.get());
                    }
                }
            }
            // The body block opens its own frame on top, so a local may reuse a parameter's name.
            r.Resolve(body->body.get());
        } else if (auto* v = NodeAs<VarDecl>(&d)) {
            r.Resolve(v->initializer.get());
            if (!v->ty) {
                // Written only with a type, so that a range reading it without one races with no write.
                if (Ty* inferred = InferredTy(v->initializer.get())) {
                    v->ty = inferred;
                }
            }
        }
        // The frames of the body's blocks are gone by now, but that of the parameters is still
        // there.
        for (auto& ann : d.annotations) {
            if (ann) {
                r.Resolve(ann.get());
            }
        }
    }
    // Outside the HasExpressions test, as a property or type with no expressions of its own can
    // hold accessors or members that have some.
    if (auto* p = NodeAs<PropDecl>(&d)) {
        for (auto* list : {&p->getters, &p->setters}) {
            for (auto& acc : *list) {
                if (acc) {
                    ResolveDeclExprs(*acc, MemberScope(scope, d, *acc));
                }
            }
        }
    }
    ForEachMember(d, [&](Decl& m) { ResolveDeclExprs(m, MemberScope(scope, d, m)); });
}

void Analyser::ResolveExpressions()
{
    // Declarations can be resolved at the same time, which is why the locals live in a resolver on
    // the stack and not in the analyser.
    ForEachTopLevelOnThreads([&](File&, Decl& d) { ResolveDeclExprs(d, ScopeOf(d)); });
}

} // namespace Quorvel::Sema
