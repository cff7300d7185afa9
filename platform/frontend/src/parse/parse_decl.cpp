// The reader's declarations: annotations, modifiers, variables, functions, types and members.
#include "parser_impl.h"

namespace Quorvel {

using namespace AST;

namespace {

// A row of the keyword table: the modifier as written in source and the attribute whose bit it
// sets.
struct ModifierInfo {
    std::string_view word;
    Attribute attr;
};
// ParseModifiers and ModifierWord both scan this table from the top. `const` has no row, because
// it can also start a variable and is recorded in a flag of its own rather than as an attribute
// bit.
constexpr ModifierInfo MODIFIERS[] = {
    {"public", Attribute::PUBLIC},     {"protected", Attribute::PROTECTED}, {"internal", Attribute::INTERNAL},
    {"private", Attribute::PRIVATE},   {"static", Attribute::STATIC},       {"open", Attribute::OPEN},
    {"abstract", Attribute::ABSTRACT}, {"sealed", Attribute::SEALED},       {"mut", Attribute::MUT},
    {"unsafe", Attribute::UNSAFE},     {"override", Attribute::OVERRIDE},
};

bool IsAccess(Attribute a)
{
    return a == Attribute::PUBLIC || a == Attribute::PROTECTED || a == Attribute::INTERNAL || a == Attribute::PRIVATE;
}

// Turns an attribute into a one-bit mask, using the enumerator's value as the bit index. The value
// must stay below 64, since a wider shift of a 64-bit integer is undefined.
constexpr std::uint64_t Bit(Attribute a)
{
    return std::uint64_t{1} << static_cast<unsigned int>(a);
}
// The access levels that contradict `sealed`. PUBLIC is left out because `sealed public` is
// accepted.
constexpr std::uint64_t NON_PUBLIC_BITS = Bit(Attribute::PROTECTED) | Bit(Attribute::INTERNAL) |
    Bit(Attribute::PRIVATE);
constexpr std::uint64_t ACCESS_BITS = Bit(Attribute::PUBLIC) | NON_PUBLIC_BITS;

// The word of the first modifier whose bit is in `bits`.
std::string_view ModifierWord(std::uint64_t bits)
{
    for (const auto& m : MODIFIERS) {
        if ((bits & Bit(m.attr)) != 0) {
            return m.word;
        }
    }
    // Reached when no table row matches. ParseModifiers calls this with a nonzero part of
    // NON_PUBLIC_BITS, and those three attributes all have a row, so its message gets a word.
    return {};
}

// Gives the tail of the message built by `notHere`, as in "a variable is not allowed in an enum".
const char* ScopeWord(DeclScope scope)
{
    switch (scope) {
        case DeclScope::TOP_LEVEL: return "at top level";
        case DeclScope::CLASS: return "in a class";
        case DeclScope::STRUCT: return "in a struct";
        case DeclScope::INTERFACE: return "in an interface";
        case DeclScope::ENUM: return "in an enum";
        case DeclScope::EXTEND: return "in an extend";
    }
    return "";
}

} // namespace

// Moves past annotations without building nodes or checking them, because the declaration node
// that will own them does not exist yet. AttachPending later goes back and reads the same tokens
// through ParseAnnotations, which is where mistakes in them are reported.
void ParserImpl::SkipAnnotations()
{
    while (IsPunct("@")) {
        Advance();
        if (Cur().kind == TokenKind::IDENT) {
            Advance();
        }
        if (IsPunct("[")) {
            pos = SkipGroup(pos);
        }
    }
}

// Reads annotations into two places: @Frozen and @Deprecated become nodes in `out`, while @C and
// @Attributes leave no node and just add bits to `extraAttrs`. The bits are ORed in, so the caller
// must set `extraAttrs` to a starting value first.
void ParserImpl::ParseAnnotations(RareList<OwnedPtr<Annotation>>& out, std::uint64_t& extraAttrs)
{
    while (IsPunct("@")) {
        const Token& at = Cur();
        Advance();
        SrcIdentifier name = ExpectName("an annotation name");
        const std::string& n = name.Val();
        if (n == "Frozen" || n == "Deprecated") {
            auto ann = Make<Annotation>(at);
            ann->identifier = name;
            ann->kind = n == "Frozen" ? AnnotationKind::FROZEN : AnnotationKind::DEPRECATED;
            if (IsPunct("[")) {
                // The bracket alone is the error, so `@Frozen[]` fails as well. The brackets of
                // @Deprecated may be left out or empty.
                if (ann->kind == AnnotationKind::FROZEN) {
                    Fail(Cur(), "@Frozen takes no arguments");
                }
                Advance();
                // Indexed by `which` below: 0 for message, 1 for since, 2 for strict.
                bool seen[3] = {false, false, false};
                while (!IsPunct("]")) {
                    const Token& nameTok = Cur();
                    auto arg = Make<FuncArg>(nameTok);
                    arg->name = ExpectName("'message', 'since' or 'strict'");
                    const std::string& an = arg->name.Val();
                    int which = an == "message" ? 0 : an == "since" ? 1 : an == "strict" ? 2 : -1;
                    // Fail has to leave the function here, because a `which` of -1 must not reach
                    // the index into `seen`.
                    if (which < 0) {
                        Fail(nameTok, "unknown argument '" + an + "' of @Deprecated");
                    }
                    if (seen[which]) {
                        Fail(nameTok, "repeated argument '" + an + "' of @Deprecated");
                    }
                    seen[which] = true;
                    Expect(":");
                    const Token& value = Cur();
                    bool isBool = IsWord(value, "true") || IsWord(value, "false");
                    // Indexes 0 and 1 take a string literal and index 2 takes a boolean word. The
                    // token is checked before it is parsed, so the error points at the value
                    // itself.
                    if (which < 2 && value.kind != TokenKind::STRING) {
                        Fail(value, "the argument '" + an + "' of @Deprecated is a string literal");
                    }
                    if (which == 2 && !isBool) {
                        Fail(value, "the argument 'strict' of @Deprecated is 'true' or 'false'");
                    }
                    // ParsePrimary takes the single literal and no operators after it. In
                    // `message: "a" + "b"` the `+` stays unread and fails at the closing bracket.
                    arg->expr = ParsePrimary();
                    Finish(*arg);
                    ann->args.push_back(std::move(arg));
                    // A comma may be followed directly by `]`, since the loop condition is tested
                    // again after it.
                    if (!Accept(",")) {
                        break;
                    }
                }
                Expect("]", "']' or ','");
            }
            Finish(*ann);
            out.push_back(std::move(ann));
        } else if (n == "C") {
            extraAttrs |= Bit(Attribute::C);
        } else if (n == "Attributes") {
            Expect("[", "'[' with attribute bit numbers");
            // At least one number is required, and a trailing comma is an error, because each pass
            // starts by demanding an integer token.
            do {
                const Token& t = Cur();
                if (t.kind != TokenKind::INTEGER) {
                    FailExpected("an attribute bit number");
                }
                std::string_view digits = Text(t);
                // 64 marks a number that cannot be used. It is replaced when the text is one or
                // two decimal digits: "63" gives 6 * 10 + 3 = 63 and passes, "64" fails the range
                // check, and "007" or a prefixed form such as "0x1" keeps the marker and fails
                // too. The length limit also keeps the sum from overflowing.
                unsigned int bit = 64;
                if (digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
                    bit = 0;
                    for (char d : digits) {
                        bit = bit * 10 + static_cast<unsigned int>(d - '0');
                    }
                }
                if (bit > 63) {
                    Fail(t, "attribute bit numbers run from 0 to 63");
                }
                // The range check above keeps this shift within the 64-bit width.
                extraAttrs |= std::uint64_t{1} << bit;
                Advance();
            } while (Accept(","));
            Expect("]");
        } else {
            Fail(at, "unknown annotation '@" + n + "'");
        }
    }
}

// Collects leading modifiers in any order and stops, without consuming it, at the first word that
// is not one, such as `func` or `class`. The result holds the attribute bits, the `const` flag and
// the first modifier token, which stays null if there were none.
ParserImpl::Modifiers ParserImpl::ParseModifiers()
{
    Modifiers mods;
    // Every modifier is a keyword.
    while (Cur().kind == TokenKind::IDENT && Cur().reserved) {
        const Token& t = Cur();
        if (TextIs(t, "const")) {
            // `const` before a name is the keyword of a constant variable, except before a primary
            // constructor (a name and '(').
            const Token& n = Next();
            // `const func f()` and `const Point(...)` take `const` as a modifier. `const x = 1`
            // does not, so the word is left for ParseDeclAfterModifiers to treat as a variable
            // keyword. A raw identifier spelled like one of the listed words does not count as
            // that word.
            bool modifier = n.kind == TokenKind::IDENT &&
                ((!n.raw &&
                  (TextIs(n, "func") || TextIs(n, "init") || TextIs(n, "prop") || TextIs(n, "static") ||
                   TextIs(n, "unsafe"))) ||
                 IsPunctAt(pos + 2, "("));
            if (!modifier) {
                break;
            }
            if (mods.isConst) {
                Fail(t, "repeated modifier 'const'");
            }
            mods.isConst = true;
        } else {
            const ModifierInfo* info = nullptr;
            for (const auto& m : MODIFIERS) {
                if (TextIs(t, m.word)) {
                    info = &m;
                    break;
                }
            }
            if (info == nullptr) {
                break;
            }
            std::uint64_t bit = Bit(info->attr);
            // Tested before the access check, so `public public` is reported as a repetition and
            // `public private` as a conflict.
            if ((mods.attrs & bit) != 0) {
                Fail(t, "repeated modifier '" + std::string(Text(t)) + "'");
            }
            if (IsAccess(info->attr) && (mods.attrs & ACCESS_BITS) != 0) {
                Fail(t, "conflicting access modifiers");
            }
            mods.attrs |= bit;
            // Tested after the new bit is added, so the pair is caught in either order, and the
            // error points at whichever word came second.
            if ((mods.attrs & Bit(Attribute::SEALED)) != 0 && (mods.attrs & NON_PUBLIC_BITS) != 0) {
                Fail(t,
                     "a sealed declaration is public: 'sealed' cannot go with '" +
                         std::string(ModifierWord(mods.attrs & NON_PUBLIC_BITS)) + "'");
            }
        }
        // Kept so that a declaration can start at its first modifier instead of at its keyword.
        if (mods.first == nullptr) {
            mods.first = &t;
        }
        Advance();
    }
    // Sealed declarations are public, written so or not.
    if ((mods.attrs & Bit(Attribute::SEALED)) != 0) {
        // This waits until the loop is over. If the bit were set while reading, `sealed public`
        // would be rejected as a repeated modifier.
        mods.attrs |= Bit(Attribute::PUBLIC);
    }
    return mods;
}

// Gives a new declaration node the annotations and modifiers that ParseDecl stored in `pending`.
// The annotations are parsed here, for the first time as nodes, by moving `pos` back to where they
// begin.
void ParserImpl::AttachPending(Decl& decl)
{
    if (!pending.active) {
        return;
    }
    // Cleared on the first use, so a later call made within the same declaration finds nothing and
    // returns at once.
    pending.active = false;
    std::size_t resume = pos;
    pos = pending.annotationsBegin;
    std::uint64_t extra = 0;
    ParseAnnotations(decl.annotations, extra);
    // ParseAnnotations stops in front of the modifiers, which were read long ago, so parsing must
    // resume from the saved position.
    pos = resume;
    SetBits(decl.attributes, pending.attrs | extra);
    // ORed, so a `const` flag already set on the node survives a `pending` without one.
    decl.isConst = decl.isConst || pending.isConst;
}

// Reads one whole declaration. Annotations and modifiers come before the keyword that decides the
// node type, so they are parked in `pending` until the node is made. `typeName` is the name of the
// enclosing type, needed to recognise its primary constructor.
OwnedPtr<Decl> ParserImpl::ParseDecl(DeclScope scope, std::string_view typeName)
{
    DepthGuard guard(*this);
    std::size_t annotationsBegin = pos;
    SkipAnnotations();
    Modifiers mods = ParseModifiers();
    // The declaration starts at its first modifier, or at the keyword if it has none. Annotations
    // before it are not counted.
    const Token& start = mods.first ? *mods.first : Cur();
    // There is one `pending` for the parser, and members come back through this method and
    // overwrite it. A type must therefore have taken its own values before its body is read.
    pending.active = true;
    pending.annotationsBegin = annotationsBegin;
    pending.attrs = mods.attrs;
    pending.isConst = mods.isConst;
    auto decl = ParseDeclAfterModifiers(scope, typeName, start);
    // Keeps values that no node took from reaching the next declaration.
    pending.active = false;
    ExpectDeclEnd();
    return decl;
}

// Picks the parse method by the current keyword and rejects kinds that do not belong in `scope`.
// `start` is where the node begins, modifiers included, while `kw` is the token that errors point
// at.
OwnedPtr<Decl> ParserImpl::ParseDeclAfterModifiers(DeclScope scope, std::string_view typeName, const Token& start)
{
    const Token& kw = Cur();
    auto notHere = [&](const std::string& what) { Fail(kw, what + " is not allowed " + ScopeWord(scope)); };
    bool typeScope = scope == DeclScope::CLASS || scope == DeclScope::STRUCT;
    // A `const` seen here starts a variable, since ParseModifiers has already consumed the ones
    // that act as modifiers.
    if (IsKeyword("let") || IsKeyword("var") || IsKeyword("const")) {
        if (scope != DeclScope::TOP_LEVEL && !typeScope) {
            notHere("a variable");
        }
        return ParseVarDecl(start);
    }
    // Functions have no scope check: they may appear at top level and in every kind of type.
    if (IsKeyword("func")) {
        return ParseFuncDecl(start);
    }
    if (IsKeyword("class") || IsKeyword("interface") || IsKeyword("struct") || IsKeyword("enum")) {
        if (scope != DeclScope::TOP_LEVEL) {
            notHere("a type declaration");
        }
        if (IsKeyword("enum")) {
            return ParseEnumDecl(start);
        }
        return ParseNominalDecl(start);
    }
    if (IsKeyword("extend")) {
        if (scope != DeclScope::TOP_LEVEL) {
            notHere("an extend");
        }
        return ParseExtendDecl(start);
    }
    if (IsKeyword("type")) {
        if (scope != DeclScope::TOP_LEVEL) {
            notHere("a type alias");
        }
        return ParseTypeAlias(start);
    }
    if (IsKeyword("prop")) {
        if (scope == DeclScope::TOP_LEVEL) {
            notHere("a property");
        }
        return ParsePropDecl(start);
    }
    if (IsKeyword("init")) {
        if (!typeScope) {
            notHere("a constructor");
        }
        return ParseInit(start);
    }
    // A primary constructor has no keyword. It is recognised by the enclosing type's own name
    // followed by '(', as in `class Point { Point(let x: Int64) }`.
    if (typeScope && Cur().kind == TokenKind::IDENT && TextIs(Cur(), typeName) && IsPunctAt(pos + 1, "(")) {
        return ParsePrimaryCtor(start);
    }
    // There is no return value after this, so FailExpected must not come back.
    FailExpected("a declaration");
}

// Also called by ParseBlock for local variables, which passes the keyword itself as `start`
// because modifiers are not read there.
OwnedPtr<VarDecl> ParserImpl::ParseVarDecl(const Token& start)
{
    const Token& kw = Cur();
    auto var = MakeDecl<VarDecl>(start, kw);
    // `let` leaves both flags as they are, `var` sets the first and `const` the second.
    var->isVar = TextIs(kw, "var");
    var->isConst = var->isConst || TextIs(kw, "const");
    Advance();
    var->identifier = ExpectName("a variable name");
    if (Accept(":")) {
        var->type = ParseType();
    }
    if (Accept("=")) {
        var->initializer = ParseExpr();
    }
    // Either part may be missing but not both: `let x: Int64` and `let x = 1` pass, `let x` fails.
    if (!var->type && !var->initializer) {
        FailExpected("':' or '='");
    }
    Finish(*var);
    return var;
}

// Reads the name, type parameters, parameter lists, return type, where clause and body in that
// fixed order. A missing return type leaves `retType` null, to be told apart from a written one.
OwnedPtr<FuncDecl> ParserImpl::ParseFuncDecl(const Token& start)
{
    const Token& kw = Cur();
    auto func = MakeDecl<FuncDecl>(start, kw);
    Advance();
    func->identifier = ExpectName("a function name");
    auto body = MakeBody(*func);
    body->generic = ParseGenericParams();
    if (!IsPunct("(")) {
        FailExpected("'('");
    }
    // One function may have several lists: `f(a: A)(b: B)` stores two entries in `paramLists`. The
    // check above makes the first one compulsory.
    while (IsPunct("(")) {
        ParseParamList(*body, false);
    }
    if (Accept(":")) {
        body->retType = ParseType();
    }
    if (IsKeyword("where")) {
        // Must come after ParseGenericParams, because the constraints are added to the node it
        // returned, and a null node is an error.
        ParseWhere(body->generic);
    }
    ParseOptionalBlock(*body);
    FinishFunction(*func, std::move(body));
    return func;
}

OwnedPtr<FuncDecl> ParserImpl::ParseInit(const Token& start)
{
    const Token& kw = Cur();
    auto func = MakeDecl<FuncDecl>(start, kw);
    // `init` is the keyword itself, so the name is made from its token instead of being read as an
    // identifier.
    func->identifier = SrcIdentifier("init", kw.Begin(), kw.End(), false);
    Advance();
    auto body = MakeBody(*func);
    // A constructor has exactly one parameter list, and neither type parameters nor a return type
    // is read.
    ParseParamList(*body, false);
    ParseOptionalBlock(*body);
    FinishFunction(*func, std::move(body));
    return func;
}

// Differs from ParseInit in letting parameters declare member variables. ParseMembers passes the
// finished node to DesugarPrimaryCtor once it is stored in the member list.
OwnedPtr<PrimaryCtorDecl> ParserImpl::ParsePrimaryCtor(const Token& start)
{
    const Token& name = Cur();
    auto ctor = MakeDecl<PrimaryCtorDecl>(start, name);
    ctor->identifier = ExpectName("the type name");
    auto body = MakeBody(*ctor);
    ParseParamList(*body, true);
    ParseOptionalBlock(*body);
    FinishFunction(*ctor, std::move(body));
    return ctor;
}

// Appends one parenthesised list to `body`. With `primaryCtor` set, a parameter may carry
// modifiers and `let` or `var`, as in `private let x: Int64`, which marks it as a member variable.
void ParserImpl::ParseParamList(FuncBody& body, bool primaryCtor)
{
    auto list = Make<FuncParamList>(Cur());
    Expect("(");
    bool sawNamed = false;
    while (!IsPunct(")")) {
        Modifiers mods;
        if (primaryCtor) {
            mods = ParseModifiers();
        }
        const Token& pstart = mods.first ? *mods.first : Cur();
        auto param = Make<FuncParam>(pstart);
        param->keywordPos = Cur().Begin();
        param->curFile = curFile;
        SetBits(param->attributes, mods.attrs);
        if (IsKeyword("let") || IsKeyword("var")) {
            if (!primaryCtor) {
                Fail(Cur(), "only primary-constructor parameters declare member variables");
            }
            param->isMemberParam = true;
            param->isVar = IsKeyword("var");
            Advance();
        } else if (mods.attrs != 0) {
            FailExpected("'let' or 'var'");
        }
        param->identifier = ExpectName("a parameter name");
        // A '!' after the name makes the parameter named, as in `size!: Int64 = 8`. From then on
        // the later ones in this list must be named too.
        if (IsPunct("!")) {
            Advance();
            param->isNamedParam = true;
            sawNamed = true;
        } else if (sawNamed) {
            Fail(pstart, "a positional parameter cannot follow a named one");
        }
        Expect(":");
        param->type = ParseType();
        // The '=' is tested without being consumed, so that the error for a positional parameter
        // points at it.
        if (IsPunct("=")) {
            if (!param->isNamedParam) {
                Fail(Cur(), "only named parameters have default values");
            }
            Advance();
            param->assignment = ParseExpr();
        }
        Finish(*param);
        list->params.push_back(std::move(param));
        if (!Accept(",")) {
            break;
        }
    }
    Expect(")", "')' or ','");
    Finish(*list);
    body.paramLists.push_back(std::move(list));
}

// Returns null when there is no '<', which callers use to mean "not generic". An empty `<>` and a
// trailing comma both fail, since a name is demanded on each pass.
OwnedPtr<Generic> ParserImpl::ParseGenericParams()
{
    if (!IsPunct("<")) {
        return nullptr;
    }
    auto generic = Make<Generic>(Cur());
    Expect("<");
    do {
        auto param = MakeNamed<GenericParamDecl>("a type parameter name");
        Finish(*param);
        generic->typeParameters.push_back(std::move(param));
    } while (Accept(","));
    Expect(">", "'>' or ','");
    Finish(*generic);
    return generic;
}

// Adds constraints to an existing type parameter list. `where T <: A & B, U <: C` gives two
// constraints, the first with two upper bounds.
void ParserImpl::ParseWhere(OwnedPtr<Generic>& generic)
{
    const Token& where = Cur();
    Advance();
    if (!generic) {
        Fail(where, "a where clause needs type parameters");
    }
    do {
        auto constraint = Make<GenericConstraint>(Cur());
        auto ref = Make<RefType>(Cur());
        ref->ref = ExpectName("a type parameter name");
        Finish(*ref);
        constraint->type = std::move(ref);
        Expect("<:");
        ParseBounds(constraint->upperBounds);
        Finish(*constraint);
        generic->genericConstraints.push_back(std::move(constraint));
    } while (Accept(","));
    // The node was finished at its '>', so its end is moved to cover the constraints, which may
    // lie well after that point.
    generic->end = Prev().End();
}

// Both parts are optional but their order is fixed: supertypes first, then the where clause.
void ParserImpl::ParseSupersAndWhere(std::vector<OwnedPtr<Type>>& supers, OwnedPtr<Generic>& generic)
{
    if (Accept("<:")) {
        ParseBounds(supers);
    }
    if (IsKeyword("where")) {
        ParseWhere(generic);
    }
}

void ParserImpl::ParseBounds(std::vector<OwnedPtr<Type>>& out)
{
    do {
        out.push_back(ParseType());
    } while (Accept("&"));
}

// Reads members up to the closing brace and leaves that brace for the caller to consume. `owner`
// is stored as a plain back pointer, so the node must stay where it is while its members are in
// use.
void ParserImpl::ParseMembers(std::vector<OwnedPtr<Decl>>& out, DeclScope scope, std::string_view typeName, Decl& owner)
{
    while (!IsPunct("}")) {
        // Running out of tokens here means an unclosed body, so the message asks for the brace
        // rather than for a declaration.
        if (Cur().kind == TokenKind::END || Cur().kind == TokenKind::DIRECTIVE) {
            FailExpected("'}'");
        }
        if (Accept(";")) {
            continue;
        }
        auto member = ParseDecl(scope, typeName);
        member->outerDecl = &owner;
        // Taken before `member` is moved into the list, after which `member` no longer holds the
        // node.
        auto* ctor = member->astKind == ASTKind::PRIMARY_CTOR_DECL ? static_cast<PrimaryCtorDecl*>(member.get())
                                                                   : nullptr;
        out.push_back(std::move(member));
        if (ctor != nullptr) {
            DesugarPrimaryCtor(*ctor, out, owner);
        }
    }
}

OwnedPtr<Decl> ParserImpl::ParseNominalDecl(const Token& start)
{
    const Token& kw = Cur();
    // Classes, structs and interfaces share one grammar and differ in node type, body type and
    // member scope, so the steps are written once for all three.
    auto parse = [&](auto decl, DeclScope memberScope) -> OwnedPtr<Decl> {
        Advance();
        decl->identifier = ExpectName("a type name");
        decl->generic = ParseGenericParams();
        ParseSupersAndWhere(decl->inheritedTypes, decl->generic);
        using BodyT = typename std::remove_reference_t<decltype(*decl->body)>;
        // BodyT is the type `decl->body` points at, which gives each kind of declaration its
        // matching body node.
        auto body = Make<BodyT>(Cur());
        Expect("{");
        ParseMembers(body->decls, memberScope, decl->identifier.Val(), *decl);
        Expect("}");
        Finish(*body);
        decl->body = std::move(body);
        Finish(*decl);
        return decl;
    };
    if (TextIs(kw, "class")) {
        return parse(MakeDecl<ClassDecl>(start, kw), DeclScope::CLASS);
    }
    if (TextIs(kw, "struct")) {
        return parse(MakeDecl<StructDecl>(start, kw), DeclScope::STRUCT);
    }
    // ParseDeclAfterModifiers calls this for three keywords and handles `enum` itself, so what
    // remains is an interface.
    return parse(MakeDecl<InterfaceDecl>(start, kw), DeclScope::INTERFACE);
}

// Reads constructors separated by '|' and then ordinary members. In `enum E { | Red | Rgb(Int64) |
// ... }`, `Red` becomes a VarDecl, `Rgb` a FuncDecl with one parameter list, and the dots set
// `hasEllipsis`.
OwnedPtr<EnumDecl> ParserImpl::ParseEnumDecl(const Token& start)
{
    const Token& kw = Cur();
    auto decl = MakeDecl<EnumDecl>(start, kw);
    Advance();
    decl->identifier = ExpectName("a type name");
    decl->generic = ParseGenericParams();
    ParseSupersAndWhere(decl->inheritedTypes, decl->generic);
    Expect("{");
    Accept("|");
    while (true) {
        if (IsPunct("...")) {
            decl->hasEllipsis = true;
            Advance();
            if (IsPunct("|")) {
                Fail(Cur(), "'...' must be the last constructor of an enum");
            }
            break;
        }
        // An enum needs at least one constructor or the dots, so an empty body fails here, as does
        // a '|' with nothing after it.
        if (!IsNameStart()) {
            FailExpected("an enum constructor");
        }
        if (IsPunctAt(pos + 1, "(")) {
            auto ctor = MakeNamed<FuncDecl>("an enum constructor");
            auto body = MakeBody(*ctor);
            auto list = Make<FuncParamList>(Cur());
            Expect("(");
            do {
                // Constructor parameters are bare types, so the node gets no identifier.
                auto param = Make<FuncParam>(Cur());
                param->keywordPos = Cur().Begin();
                param->curFile = curFile;
                param->type = ParseType();
                Finish(*param);
                list->params.push_back(std::move(param));
            } while (Accept(","));
            Expect(")", "')' or ','");
            Finish(*list);
            body->paramLists.push_back(std::move(list));
            FinishFunction(*ctor, std::move(body));
            // Constructors do not pass through ParseMembers, so their link to the enum has to be
            // set here.
            ctor->outerDecl = decl.get();
            decl->constructors.push_back(std::move(ctor));
        } else {
            auto ctor = MakeNamed<VarDecl>("an enum constructor");
            Finish(*ctor);
            ctor->outerDecl = decl.get();
            decl->constructors.push_back(std::move(ctor));
        }
        // The first constructor not followed by '|' ends the list, and the rest of the body is
        // read as members.
        if (!Accept("|")) {
            break;
        }
    }
    ParseMembers(decl->members, DeclScope::ENUM, decl->identifier.Val(), *decl);
    Expect("}");
    Finish(*decl);
    return decl;
}

OwnedPtr<ExtendDecl> ParserImpl::ParseExtendDecl(const Token& start)
{
    const Token& kw = Cur();
    auto decl = MakeDecl<ExtendDecl>(start, kw);
    Advance();
    decl->generic = ParseGenericParams();
    const Token& typeStart = Cur();
    decl->extendedType = ParseType();
    // An extend has no name of its own, so the text of the extended type stands in. This must
    // precede the supertypes, because Prev() has to be the last token of that type.
    decl->identifier = SrcIdentifier(decl->extendedType->ToString(), typeStart.Begin(), Prev().End(), false);
    ParseSupersAndWhere(decl->inheritedTypes, decl->generic);
    Expect("{");
    // The type name is empty because primary constructors are not recognised in an extend.
    ParseMembers(decl->members, DeclScope::EXTEND, "", *decl);
    Expect("}");
    Finish(*decl);
    return decl;
}

OwnedPtr<TypeAliasDecl> ParserImpl::ParseTypeAlias(const Token& start)
{
    const Token& kw = Cur();
    auto decl = MakeDecl<TypeAliasDecl>(start, kw);
    Advance();
    decl->identifier = ExpectName("a type name");
    decl->generic = ParseGenericParams();
    Expect("=");
    decl->type = ParseType();
    Finish(*decl);
    return decl;
}

// Starts the body node at the current token and points it back at its declaration without owning
// it.
OwnedPtr<FuncBody> ParserImpl::MakeBody(Decl& owner)
{
    auto body = Make<FuncBody>(Cur());
    body->funcDecl = &owner;
    return body;
}

// Without a '{' the block stays null and no error is raised here, so a declaration with no body is
// accepted by the parser.
void ParserImpl::ParseOptionalBlock(FuncBody& body)
{
    if (IsPunct("{")) {
        body.body = ParseBlock();
    }
}

// Reads a property with a compulsory type and optional accessors, as in `mut prop size: Int64 {
// get() { ... } set(v) { ... } }`. The braces may be missing or empty.
OwnedPtr<PropDecl> ParserImpl::ParsePropDecl(const Token& start)
{
    const Token& kw = Cur();
    auto prop = MakeDecl<PropDecl>(start, kw);
    Advance();
    prop->identifier = ExpectName("a property name");
    Expect(":");
    prop->type = ParseType();
    // Relies on MakeDecl having already applied the modifiers, as does the setter check below.
    prop->isVar = prop->TestAttr(Attribute::MUT);
    if (Accept("{")) {
        while (!IsPunct("}")) {
            const Token& acc = Cur();
            bool getter = IsWord(acc, "get");
            bool setter = IsWord(acc, "set");
            if (!getter && !setter) {
                FailExpected("'get' or 'set'");
            }
            if ((getter && !prop->getters.empty()) || (setter && !prop->setters.empty())) {
                // "ter" completes the keyword, giving "getter" or "setter".
                Fail(acc, "a property has one " + std::string(Text(acc)) + "ter at most");
            }
            if (setter && !prop->TestAttr(Attribute::MUT)) {
                Fail(acc, "only a 'mut prop' has a setter");
            }
            auto func = Make<FuncDecl>(acc);
            // Accessors are built with Make rather than MakeDecl, so the position and file are
            // filled in by hand.
            func->keywordPos = acc.Begin();
            func->curFile = curFile;
            func->identifier = SrcIdentifier(std::string(Text(acc)), acc.Begin(), acc.End(), false);
            func->isGetter = getter;
            func->isSetter = setter;
            func->ownerFunc = prop.get();
            func->outerDecl = prop.get();
            Advance();
            auto body = MakeBody(*func);
            auto list = Make<FuncParamList>(Cur());
            Expect("(");
            if (setter) {
                // The setter's parameter is a name alone, with no type written after it.
                auto param = MakeNamed<FuncParam>("the setter's parameter name");
                Finish(*param);
                list->params.push_back(std::move(param));
            }
            Expect(")");
            Finish(*list);
            body->paramLists.push_back(std::move(list));
            // Unlike a function, an accessor must have a block.
            if (!IsPunct("{")) {
                FailExpected("'{'");
            }
            body->body = ParseBlock();
            FinishFunction(*func, std::move(body));
            (getter ? prop->getters : prop->setters).push_back(std::move(func));
        }
        Expect("}");
    }
    Finish(*prop);
    return prop;
}

} // namespace Quorvel
