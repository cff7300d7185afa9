// The reader's types: named, qualified, primitive, option, tuple, function and C function types.
#include "parser_impl.h"

namespace Quorvel {

using namespace AST;

// The current token picks the form. The node of an outer type is made before its parts are read,
// so it precedes them in the arena.
OwnedPtr<Type> ParserImpl::ParseType()
{
    DepthGuard guard(*this);
    const Token& t = Cur();
    if (IsPunct("?")) {
        auto option = Make<OptionType>(t);
        Advance();
        option->componentType = ParseType();
        Finish(*option);
        return option;
    }
    if (IsPunct("(")) {
        // Only a `->` after the closing bracket tells the function type `(A, B) -> C` from the
        // tuple `(A, B)`.
        std::size_t close = SkipGroup(pos);
        if (IsPunctAt(close, "->")) {
            return ParseFuncTypeRest(Make<FuncType>(t));
        }
        // An empty `()` is valid only before `->`; stepping past `(` puts the error at the `)`.
        if (IsPunctAt(pos + 1, ")")) {
            Advance();
            FailExpected("a type");
        }
        return ParseTupleOrParen<TupleType, ParenType>(t, &TupleType::fieldTypes, &ParenType::type,
                                                       [this] { return ParseType(); });
    }
    if (IsKeyword("This")) {
        auto self = Make<ThisType>(t);
        Advance();
        Finish(*self);
        return self;
    }
    if (IsKeyword("CFunc") && IsPunctAt(pos + 1, "<")) {
        auto func = Make<FuncType>(t);
        func->isC = true;
        Advance();
        Advance();
        if (!IsPunct("(")) {
            FailExpected("a function type");
        }
        func = ParseFuncTypeRest(std::move(func));
        Expect(">");
        // ParseFuncTypeRest ended the node at the return type; this moves the end to the `>`.
        Finish(*func);
        return func;
    }
    // A raw identifier is not looked up as a primitive; kind 0 falls through to a named type.
    unsigned int kind = t.kind == TokenKind::IDENT && !t.raw ? PrimitiveKindOf(Text(t)) : 0;
    if (kind != 0) {
        auto prim = Make<PrimitiveType>(t);
        prim->str = Text(t);
        prim->kind = kind;
        Advance();
        Finish(*prim);
        return prim;
    }
    if (IsNameStart()) {
        return ParseNamedType();
    }
    FailExpected("a type");
}

// Starts at `(` with the node already made by the caller. The list may be empty or end in a comma,
// since `)` is tested before each parameter.
OwnedPtr<FuncType> ParserImpl::ParseFuncTypeRest(OwnedPtr<FuncType> type)
{
    Expect("(");
    while (!IsPunct(")")) {
        type->paramTypes.push_back(ParseType());
        if (!Accept(",")) {
            break;
        }
    }
    Expect(")", "')' or ','");
    Expect("->");
    // Recursing here groups arrows to the right: `(A) -> (B) -> C` returns a function type.
    type->retType = ParseType();
    Finish(*type);
    return type;
}

OwnedPtr<Type> ParserImpl::ParseNamedType()
{
    // Count the segments of `a.b.C<T>` first: the outermost qualified type is made first.
    std::size_t segments = 1;
    for (std::size_t j = pos + 1;;) {
        if (IsPunctAt(j, "<")) {
            j = SkipGroup(j);
        }
        if (IsPunctAt(j, ".") && At(j + 1).kind == TokenKind::IDENT) {
            ++segments;
            j += 2;
            continue;
        }
        break;
    }
    // ParseType has charged one level already; `a.b.C` has three segments and adds two, one for
    // each QualifiedType wrapped around `a`.
    DepthGuard guard(*this, segments - 1);
    std::vector<OwnedPtr<QualifiedType>> qualified;
    for (std::size_t k = 1; k < segments; ++k) {
        qualified.push_back(Make<QualifiedType>(Cur()));
    }
    auto first = Make<RefType>(Cur());
    first->ref = ExpectName("a type name");
    if (IsPunct("<")) {
        ParseTypeArgs(first->typeArguments);
    }
    Finish(*first);
    OwnedPtr<Type> current = std::move(first);
    // Runs from the innermost node out: for `a.b.C`, qualified[1] takes `b` over base `a`, then
    // qualified[0] takes `C` over that.
    for (std::size_t k = qualified.size(); k-- > 0;) {
        auto& q = qualified[k];
        Expect(".");
        q->field = ExpectName("a type name");
        if (IsPunct("<")) {
            ParseTypeArgs(q->typeArguments);
        }
        q->baseType = std::move(current);
        Finish(*q);
        current = std::move(q);
    }
    return current;
}

// At least one argument is needed, and a trailing comma fails because ParseType must follow each
// comma.
void ParserImpl::ParseTypeArgs(std::vector<OwnedPtr<Type>>& out)
{
    Expect("<");
    do {
        out.push_back(ParseType());
    } while (Accept(","));
    Expect(">", "'>' or ','");
}

} // namespace Quorvel
