// The reader's expressions: literals, names, calls, member access, operators, blocks, if, return.
#include "parser_impl.h"

namespace Quorvel {

using namespace AST;

namespace {

// Operators are at most three bytes long: compared byte by byte.
bool SameOp(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// A higher number binds tighter, from 1 for `||` to 11 for `**`. Zero means the text is not a
// binary operator, which is how ParseBinary stops at a comma, a bracket or an assignment.
int BinaryPrecedence(std::string_view op)
{
    static constexpr struct {
        std::string_view op;
        int prec;
    } TABLE[] = {
        {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {"<=", 7},  {">", 7},
        {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}, {"**", 11},
    };
    for (const auto& e : TABLE) {
        if (SameOp(op, e.op)) {
            return e.prec;
        }
    }
    return 0;
}

bool IsAssignOp(std::string_view op)
{
    static constexpr std::string_view OPS[] = {
        "=", "+=", "-=", "*=", "/=", "%=", "**=", "<<=", ">>=", "&=", "|=", "^=", "&&=", "||="};
    for (std::string_view o : OPS) {
        if (SameOp(op, o)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Reads an expression with an optional assignment. The right side calls this method again, so `a =
// b = c` groups as `a = (b = c)`.
OwnedPtr<Expr> ParserImpl::ParseExpr()
{
    DepthGuard guard(*this);
    auto left = ParseBinary(1);
    const Token& t = Cur();
    // An operator at the start of a new line does not continue the expression; ParseBinary applies
    // the same rule.
    if (t.kind != TokenKind::PUNCT || t.newlineBefore) {
        return left;
    }
    std::string_view op = Text(t);
    std::size_t n = 1;
    if (op == ">") {
        // JoinedGreater may replace `op` with a longer operator that begins with '>', and returns
        // how many tokens it covers. That count is what `pos` must advance by.
        n = JoinedGreater(op);
    }
    if (!IsAssignOp(op)) {
        return left;
    }
    auto assign = Make<AssignExpr>(t);
    // The node was made at the operator, so its start is moved back to the left operand. This has
    // to happen before `left` is moved away.
    assign->begin = left->begin;
    assign->op = op;
    pos += n;
    assign->leftValue = std::move(left);
    assign->rightExpr = ParseExpr();
    Finish(*assign);
    return assign;
}

// Precedence climbing: takes operators of at least `minPrec` and leaves looser ones to the caller.
// In `1 + 2 * 3` the `+` has 9 and reads its right side with 10, so `2 * 3` is taken first.
OwnedPtr<Expr> ParserImpl::ParseBinary(int minPrec)
{
    auto left = ParseUnary();
    // Long chains grow the tree to the left without recursion, so the depth is counted per
    // operator instead of per call.
    DepthGuard chain(*this, 0);
    while (true) {
        const Token& t = Cur();
        if (t.kind != TokenKind::PUNCT || t.newlineBefore) {
            break;
        }
        std::string_view op = Text(t);
        std::size_t n = 1;
        if (op == ">") {
            n = JoinedGreater(op);
        }
        int prec = BinaryPrecedence(op);
        if (prec == 0 || prec < minPrec) {
            break;
        }
        chain.Add();
        auto binary = Make<BinaryExpr>(t);
        binary->begin = left->begin;
        binary->op = op;
        pos += n;
        binary->leftExpr = std::move(left);
        // The higher minimum makes operators group to the left: `a - b - c` is `(a - b) - c`.
        // Passing the same level for `**` groups `a ** b ** c` as `a ** (b ** c)`.
        binary->rightExpr = ParseBinary(op == "**" ? prec : prec + 1);
        Finish(*binary);
        left = std::move(binary);
    }
    return left;
}

OwnedPtr<Expr> ParserImpl::ParseUnary()
{
    if (IsPunct("!") || IsPunct("-")) {
        DepthGuard guard(*this);
        auto unary = Make<UnaryExpr>(Cur());
        unary->op = std::string(Text(Cur()));
        Advance();
        // The operand is another unary expression, not a binary one, so `-a ** b` groups as `(-a)
        // ** b`, while `-a.b` negates the member.
        unary->expr = ParseUnary();
        Finish(*unary);
        return unary;
    }
    return ParsePostfix();
}

// Wraps the primary expression in one node per suffix, so in `a.b(c)` the call is outermost and
// holds the member access.
OwnedPtr<Expr> ParserImpl::ParsePostfix()
{
    auto expr = ParsePrimary();
    DepthGuard chain(*this, 0);
    while (true) {
        if (IsPunct(".")) {
            chain.Add();
            auto member = Make<MemberAccessExpr>(Cur());
            member->begin = expr->begin;
            Advance();
            member->field = ExpectName("a member name");
            member->baseExpr = std::move(expr);
            Finish(*member);
            expr = std::move(member);
        } else if (IsPunct("(") && !Cur().newlineBefore) {
            chain.Add();
            auto call = Make<CallExpr>(Cur());
            call->begin = expr->begin;
            Advance();
            ParseArgs(call->args, ")");
            call->baseFunc = std::move(expr);
            Finish(*call);
            expr = std::move(call);
        } else {
            return expr;
        }
    }
}

// The caller has consumed the opening token; this consumes `close`. An empty list and a trailing
// comma are both accepted.
void ParserImpl::ParseArgs(std::vector<OwnedPtr<FuncArg>>& out, std::string_view close)
{
    while (!IsPunct(close)) {
        auto arg = Make<FuncArg>(Cur());
        // Looking one token ahead separates `f(size: 1)` from `f(size)`, where the name is the
        // start of the value.
        if (IsNameStart() && IsPunctAt(pos + 1, ":")) {
            arg->name = ExpectName("an argument name");
            Advance();
        }
        arg->expr = ParseExpr();
        Finish(*arg);
        out.push_back(std::move(arg));
        if (!Accept(",")) {
            break;
        }
    }
    if (!Accept(close)) {
        FailExpected("'" + std::string(close) + "' or ','");
    }
}

OwnedPtr<Expr> ParserImpl::ParsePrimary()
{
    DepthGuard guard(*this);
    const Token& t = Cur();
    // `stringValue` gets the given value and `rawString` the text as written. Numbers pass their
    // source text for both, with no conversion or range check here.
    auto literal = [&](LitConstKind kind, std::string_view value) {
        auto lit = Make<LitConstExpr>(t);
        lit->kind = kind;
        lit->stringValue = std::string(value);
        lit->rawString = std::string(Text(t));
        Advance();
        Finish(*lit);
        return lit;
    };
    switch (t.kind) {
        case TokenKind::INTEGER: return literal(LitConstKind::INTEGER, Text(t));
        case TokenKind::FLOAT: return literal(LitConstKind::FLOAT, Text(t));
        case TokenKind::STRING: return literal(LitConstKind::STRING, list.Value(t));
        case TokenKind::RUNE: return literal(LitConstKind::RUNE, list.Value(t));
        default: break;
    }
    // Reserved words not handled in this block fall through to the tests below.
    if (t.kind == TokenKind::IDENT && t.reserved) {
        if (TextIs(t, "true") || TextIs(t, "false")) {
            return literal(LitConstKind::BOOL, Text(t));
        }
        if (TextIs(t, "if")) {
            return ParseIf();
        }
        if (TextIs(t, "return")) {
            auto ret = Make<ReturnExpr>(t);
            Advance();
            // The value must start on the same line: after `return` and a line break, the next
            // line is a separate statement.
            if (!(Cur().newlineBefore || IsPunct("}") || IsPunct(";") || IsPunct(")") ||
                  Cur().kind == TokenKind::END)) {
                ret->expr = ParseExpr();
            }
            Finish(*ret);
            return ret;
        }
        if (TextIs(t, "this") || TextIs(t, "super")) {
            auto ref = Make<RefExpr>(t);
            ref->ref.identifier = SrcIdentifier(std::string(Text(t)), t.Begin(), t.End(), false);
            ref->isThis = TextIs(t, "this");
            ref->isSuper = TextIs(t, "super");
            Advance();
            Finish(*ref);
            return ref;
        }
    }
    if (IsNameStart()) {
        auto ref = Make<RefExpr>(t);
        ref->ref.identifier = ExpectName("a name");
        Finish(*ref);
        return ref;
    }
    if (IsPunct("(")) {
        // Checked before the general case because `()` is the unit literal; the two Advance calls
        // consume its two parentheses.
        if (IsPunctAt(pos + 1, ")")) {
            auto unit = Make<LitConstExpr>(t);
            unit->kind = LitConstKind::UNIT;
            unit->stringValue = "()";
            unit->rawString = "()";
            Advance();
            Advance();
            Finish(*unit);
            return unit;
        }
        return ParseTupleOrParen<TupleLitExpr, ParenExpr>(t, &TupleLitExpr::children, &ParenExpr::expr,
                                                          [this] { return ParseExpr(); });
    }
    if (IsPunct("[")) {
        auto array = Make<ArrayLitExpr>(t);
        Advance();
        while (!IsPunct("]")) {
            array->children.push_back(ParseExpr());
            if (!Accept(",")) {
                break;
            }
        }
        Expect("]", "']' or ','");
        Finish(*array);
        return array;
    }
    // Nothing is returned after this, so FailExpected must not come back.
    FailExpected("an expression");
}

// Both branches need braces, except that `else if` nests another IfExpr as the else branch.
// Without `else`, `elseBody` stays null.
OwnedPtr<IfExpr> ParserImpl::ParseIf()
{
    DepthGuard guard(*this);
    auto ifExpr = Make<IfExpr>(Cur());
    Advance();
    Expect("(");
    ifExpr->condExpr = ParseExpr();
    Expect(")");
    if (!IsPunct("{")) {
        FailExpected("'{'");
    }
    ifExpr->thenBody = ParseBlock();
    if (IsKeyword("else")) {
        Advance();
        if (IsKeyword("if")) {
            ifExpr->elseBody = ParseIf();
        } else if (IsPunct("{")) {
            ifExpr->elseBody = ParseBlock();
        } else {
            FailExpected("'{' or 'if'");
        }
    }
    Finish(*ifExpr);
    return ifExpr;
}

OwnedPtr<Block> ParserImpl::ParseBlock()
{
    DepthGuard guard(*this);
    auto block = Make<Block>(Cur());
    Expect("{");
    while (!IsPunct("}")) {
        if (Cur().kind == TokenKind::END || Cur().kind == TokenKind::DIRECTIVE) {
            FailExpected("'}'");
        }
        if (Accept(";")) {
            continue;
        }
        if (IsKeyword("let") || IsKeyword("var") || IsKeyword("const")) {
            // Calls ParseVarDecl directly, bypassing ParseDecl, so annotations and modifiers are
            // not accepted on local variables.
            block->body.push_back(ParseVarDecl(Cur()));
        } else {
            block->body.push_back(ParseExpr());
        }
        // A statement ends at ';', at a line break or before '}', which is left for the loop to
        // see. `a b` on one line is therefore an error.
        if (Accept(";") || IsPunct("}") || Cur().newlineBefore) {
            continue;
        }
        FailExpected("';' or a new line");
    }
    Expect("}");
    Finish(*block);
    return block;
}

} // namespace Quorvel
