// The reader's recursive-descent parser over a token list (internal to the library).
#pragma once

#include <string>
#include <vector>

#include "quorvel/ast/package.h"
#include "quorvel/parse/parser.h"
#include "quorvel/parse/token.h"

namespace Quorvel {

// Thrown at the first error; the driver turns it into the one diagnostic.
struct ParseFailure {
    Position phys;
    std::string message;
};

// Where a declaration stands; decides which declarations are allowed.
enum class DeclScope { TOP_LEVEL, CLASS, STRUCT, INTERFACE, ENUM, EXTEND };

class ParserImpl {
public:
    ParserImpl(std::vector<Token> toks, const std::string& qvoPath, unsigned int qvoFileID, const ParseOptions& opts);
    OwnedPtr<AST::Package> ParsePackage();

private:
    friend class DepthGuard;

    // Tokens.
    const Token& Cur() const { return tokens[pos]; }
    const Token& At(std::size_t i) const { return tokens[i < tokens.size() ? i : tokens.size() - 1]; }
    const Token& Next() const { return At(pos + 1); }
    const Token& Prev() const { return tokens[pos > 0 ? pos - 1 : 0]; }
    void Advance()
    {
        if (tokens[pos].kind != TokenKind::END) {
            ++pos;
        }
    }
    bool IsPunct(const char* p) const { return IsPunctAt(pos, p); }
    bool IsPunctAt(std::size_t i, const char* p) const { return At(i).kind == TokenKind::PUNCT && TextIs(At(i), p); }
    bool IsKeyword(const char* k) const { return IsKeywordAt(pos, k); }
    bool IsKeywordAt(std::size_t i, const char* k) const
    {
        return At(i).kind == TokenKind::IDENT && !At(i).raw && TextIs(At(i), k);
    }
    // The first byte decides most comparisons without a length count of the literal.
    static bool TextIs(const Token& t, const char* s) { return t.text[0] == s[0] && t.text == s; }
    bool Accept(const char* p);
    void Expect(const char* p, const char* what = nullptr);
    void ExpectKeyword(const char* k);
    SrcIdentifier ExpectName(const char* what);
    bool IsNameStart() const;
    [[noreturn]] void Fail(const Token& at, const std::string& message) const;
    [[noreturn]] void FailExpected(const std::string& what) const;
    std::string Describe(const Token& t) const;
    // The index just after the bracket group opening at `i`; the END token's index when the group
    // is not closed. Constant time (the matches are found once, when the parser is made).
    std::size_t SkipGroup(std::size_t i) const;
    // Whether the group opening at `i` holds a ',' outside nested groups (a tuple, not parentheses).
    bool GroupHasTopLevelComma(std::size_t i) const;
    void MatchBrackets();
    // `>` tokens written together (`>>`, `>=`, `>>=`) form one operator here; its token count.
    std::size_t JoinedGreater(std::string& op) const;

    template <typename T> OwnedPtr<T> Make(const Token& at)
    {
        auto node = MakeOwned<T>();
        node->begin = at.begin;
        node->tag = options.tag;
        return node;
    }
    void Finish(AST::Node& node) const { node.end = Prev().end; }

    // At '(' (token `t`): a tuple when the group holds a top-level ',' (a trailing one allowed),
    // otherwise one parenthesised element.
    template <typename Tuple, typename Paren, typename Elem, typename ParseElem>
    OwnedPtr<Elem> ParseTupleOrParen(
        const Token& t, std::vector<OwnedPtr<Elem>> Tuple::*items, OwnedPtr<Elem> Paren::*inner, ParseElem parseElem)
    {
        if (GroupHasTopLevelComma(pos)) {
            auto tuple = Make<Tuple>(t);
            Advance();
            do {
                ((*tuple).*items).push_back(parseElem());
            } while (Accept(",") && !IsPunct(")"));
            Expect(")", "')' or ','");
            Finish(*tuple);
            return tuple;
        }
        auto paren = Make<Paren>(t);
        Advance();
        (*paren).*inner = parseElem();
        Expect(")");
        Finish(*paren);
        return paren;
    }

    // A declaration begins at `start` (its first modifier or keyword); the annotations and modifiers
    // read before it are attached here, after the node is made, so the node precedes its parts.
    template <typename T> OwnedPtr<T> MakeDecl(const Token& start, const Token& keyword)
    {
        auto decl = Make<T>(start);
        decl->keywordPos = keyword.begin;
        decl->curFile = curFile;
        AttachPending(*decl);
        return decl;
    }
    void AttachPending(AST::Decl& decl);
    // A declaration without modifiers named by the current token (generic and enum-constructor
    // parameters, enum constructors, a setter's parameter).
    template <typename T> OwnedPtr<T> MakeNamed(const char* what)
    {
        auto decl = Make<T>(Cur());
        decl->keywordPos = Cur().begin;
        decl->curFile = curFile;
        decl->identifier = ExpectName(what);
        return decl;
    }

    // Package level (parser.cpp).
    void ParsePackageHeader(AST::Package& pkg);
    void ParseFileBody(AST::File& file);
    void ParseImport(AST::File& file);

    // Declarations (parse_decl.cpp).
    struct Modifiers {
        AST::AttributePack attrs;
        bool isConst = false;
        const Token* first = nullptr;
    };
    void ParseAnnotations(std::vector<OwnedPtr<AST::Annotation>>& out, AST::AttributePack& extraAttrs);
    void SkipAnnotations();
    Modifiers ParseModifiers();
    OwnedPtr<AST::Decl> ParseDecl(DeclScope scope, const std::string& typeName);
    OwnedPtr<AST::Decl> ParseDeclAfterModifiers(DeclScope scope, const std::string& typeName, const Token& start);
    OwnedPtr<AST::VarDecl> ParseVarDecl(const Token& start);
    OwnedPtr<AST::FuncDecl> ParseFuncDecl(const Token& start);
    OwnedPtr<AST::FuncDecl> ParseInit(const Token& start);
    OwnedPtr<AST::PrimaryCtorDecl> ParsePrimaryCtor(const Token& start);
    // Appends the member variables and the `init` a primary constructor stands for.
    void DesugarPrimaryCtor(AST::PrimaryCtorDecl& ctor, std::vector<OwnedPtr<AST::Decl>>& out, AST::Decl& owner);
    OwnedPtr<AST::PropDecl> ParsePropDecl(const Token& start);
    OwnedPtr<AST::Decl> ParseNominalDecl(const Token& start);
    OwnedPtr<AST::EnumDecl> ParseEnumDecl(const Token& start);
    OwnedPtr<AST::ExtendDecl> ParseExtendDecl(const Token& start);
    OwnedPtr<AST::TypeAliasDecl> ParseTypeAlias(const Token& start);
    // Null when no '<' follows.
    OwnedPtr<AST::Generic> ParseGenericParams();
    void ParseWhere(OwnedPtr<AST::Generic>& generic);
    // `<: T & U` (optional), then an optional where clause.
    void ParseSupersAndWhere(std::vector<OwnedPtr<AST::Type>>& supers, OwnedPtr<AST::Generic>& generic);
    // `T & U & ...`.
    void ParseBounds(std::vector<OwnedPtr<AST::Type>>& out);
    // A function body made at the current token, owned by `owner`.
    OwnedPtr<AST::FuncBody> MakeBody(AST::Decl& owner);
    void ParseOptionalBlock(AST::FuncBody& body);
    // Ends the body and then its function (both at the last token read).
    template <typename F> void FinishFunction(F& func, OwnedPtr<AST::FuncBody> body)
    {
        Finish(*body);
        func.funcBody = std::move(body);
        Finish(func);
    }
    void ParseParamList(AST::FuncBody& body, bool primaryCtor);
    void ParseMembers(std::vector<OwnedPtr<AST::Decl>>& out, DeclScope scope, const std::string& typeName,
        AST::Decl& owner);
    void ExpectDeclEnd();

    // Types (parse_type.cpp).
    OwnedPtr<AST::Type> ParseType();
    OwnedPtr<AST::Type> ParseNamedType();
    OwnedPtr<AST::FuncType> ParseFuncTypeRest(OwnedPtr<AST::FuncType> type);
    void ParseTypeArgs(std::vector<OwnedPtr<AST::Type>>& out);

    // Expressions (parse_expr.cpp).
    OwnedPtr<AST::Expr> ParseExpr();
    OwnedPtr<AST::Expr> ParseBinary(int minPrec);
    OwnedPtr<AST::Expr> ParseUnary();
    OwnedPtr<AST::Expr> ParsePostfix();
    OwnedPtr<AST::Expr> ParsePrimary();
    OwnedPtr<AST::Block> ParseBlock();
    OwnedPtr<AST::IfExpr> ParseIf();
    void ParseArgs(std::vector<OwnedPtr<AST::FuncArg>>& out, const char* close);

    std::vector<Token> tokens;
    // For each opening bracket the index of its closing one; NO_MATCH elsewhere.
    static constexpr std::size_t NO_MATCH = static_cast<std::size_t>(-1);
    std::vector<std::size_t> matches;
    std::size_t pos = 0;
    std::string path;
    unsigned int qvoID;
    ParseOptions options;
    std::size_t depth = 0;
    AST::File* curFile = nullptr;
    // Annotations and modifiers read ahead of the declaration being made.
    struct Pending {
        bool active = false;
        std::size_t annotationsBegin = 0;
        AST::AttributePack attrs;
        bool isConst = false;
    } pending;
};

// Counts nesting; beyond the limit the parse fails instead of recursing further.
class DepthGuard {
public:
    explicit DepthGuard(ParserImpl& p, std::size_t weight = 1);
    void Add(std::size_t more = 1);
    ~DepthGuard() { parser.depth -= charged; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    ParserImpl& parser;
    std::size_t charged = 0;
};

} // namespace Quorvel
