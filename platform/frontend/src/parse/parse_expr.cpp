// The reader's expressions: literals, names, calls, member access, operators, blocks, if, return.
#include "parser_impl.h"

namespace Quorvel {

using namespace AST;

namespace {

int BinaryPrecedence(const std::string& op)
{
    static const struct {
        const char* op;
        int prec;
    } TABLE[] = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {"<=", 7}, {">", 7},
        {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}, {"**", 11},
    };
    for (const auto& e : TABLE) {
        if (op == e.op) {
            return e.prec;
        }
    }
    return 0;
}

bool IsAssignOp(const std::string& op)
{
    static const char* const OPS[] = {"=", "+=", "-=", "*=", "/=", "%=", "**=", "<<=", ">>=", "&=", "|=", "^=", "&&=", "||="};
    for (const char* o : OPS) {
        if (op == o) {
            return true;
        }
    }
    return false;
}

} // namespace

OwnedPtr<Expr> ParserImpl::ParseExpr()
{
    DepthGuard guard(*this);
    auto left = ParseBinary(1);
    const Token& t = Cur();
    if (t.kind != TokenKind::PUNCT || t.newlineBefore) {
        return left;
    }
    std::string op = t.text;
    std::size_t n = 1;
    if (op == ">") {
        n = JoinedGreater(op);
    }
    if (!IsAssignOp(op)) {
        return left;
    }
    auto assign = Make<AssignExpr>(t);
    assign->begin = left->begin;
    assign->op = op;
    pos += n;
    assign->leftValue = std::move(left);
    assign->rightExpr = ParseExpr();
    Finish(*assign);
    return assign;
}

OwnedPtr<Expr> ParserImpl::ParseBinary(int minPrec)
{
    auto left = ParseUnary();
    DepthGuard chain(*this, 0);
    while (true) {
        const Token& t = Cur();
        if (t.kind != TokenKind::PUNCT || t.newlineBefore) {
            break;
        }
        std::string op = t.text;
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
        unary->op = Cur().text;
        Advance();
        unary->expr = ParseUnary();
        Finish(*unary);
        return unary;
    }
    return ParsePostfix();
}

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

void ParserImpl::ParseArgs(std::vector<OwnedPtr<FuncArg>>& out, const char* close)
{
    while (!IsPunct(close)) {
        auto arg = Make<FuncArg>(Cur());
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
    Expect(close, (std::string("'") + close + "' or ','").c_str());
}

OwnedPtr<Expr> ParserImpl::ParsePrimary()
{
    DepthGuard guard(*this);
    const Token& t = Cur();
    auto literal = [&](LitConstKind kind, std::string value) {
        auto lit = Make<LitConstExpr>(t);
        lit->kind = kind;
        lit->stringValue = std::move(value);
        lit->rawString = t.text;
        Advance();
        Finish(*lit);
        return lit;
    };
    switch (t.kind) {
        case TokenKind::INTEGER: return literal(LitConstKind::INTEGER, t.text);
        case TokenKind::FLOAT: return literal(LitConstKind::FLOAT, t.text);
        case TokenKind::STRING: return literal(LitConstKind::STRING, t.value);
        case TokenKind::RUNE: return literal(LitConstKind::RUNE, t.value);
        default: break;
    }
    if (t.kind == TokenKind::IDENT && !t.raw) {
        if (t.text == "true" || t.text == "false") {
            return literal(LitConstKind::BOOL, t.text);
        }
        if (t.text == "if") {
            return ParseIf();
        }
        if (t.text == "return") {
            auto ret = Make<ReturnExpr>(t);
            Advance();
            if (!(Cur().newlineBefore || IsPunct("}") || IsPunct(";") || IsPunct(")") || Cur().kind == TokenKind::END)) {
                ret->expr = ParseExpr();
            }
            Finish(*ret);
            return ret;
        }
        if (t.text == "this" || t.text == "super") {
            auto ref = Make<RefExpr>(t);
            ref->ref.identifier = SrcIdentifier(t.text, t.begin, t.end, false);
            ref->isThis = t.text == "this";
            ref->isSuper = t.text == "super";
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
        return ParseTupleOrParen<TupleLitExpr, ParenExpr>(
            t, &TupleLitExpr::children, &ParenExpr::expr, [this] { return ParseExpr(); });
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
    FailExpected("an expression");
}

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
            block->body.push_back(ParseVarDecl(Cur()));
        } else {
            block->body.push_back(ParseExpr());
        }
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
