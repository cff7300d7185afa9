// The reader's recursive-descent parser over a token list (internal to the library).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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
    // `toks` with its brackets paired; it must outlive the reader.
    ParserImpl(const TokenList& toks, const std::string& qvoPath, unsigned int qvoFileID, const ParseOptions& opts);
    // A reader of the same tokens that starts at token `start` (a `#file` directive).
    ParserImpl(const ParserImpl& whole, std::size_t start);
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
    std::string_view Text(const Token& t) const { return std::string_view(text + t.offset, t.length); }
    // With a literal the length is a constant, so the comparison is one of a few bytes. The token
    // tests below take a literal or a std::string_view.
    template <std::size_t N>
    bool TextIs(const Token& t, const char (&s)[N]) const
    {
        return t.length == N - 1 && std::memcmp(text + t.offset, s, N - 1) == 0;
    }
    // The first byte decides most comparisons before the full one.
    bool TextIs(const Token& t, std::string_view s) const
    {
        return t.length == s.size() &&
            (s.empty() || (text[t.offset] == s[0] && std::memcmp(text + t.offset, s.data(), s.size()) == 0));
    }
    template <typename S>
    bool IsPunct(const S& p) const
    {
        return IsPunctAt(pos, p);
    }
    template <typename S>
    bool IsPunctAt(std::size_t i, const S& p) const
    {
        const Token& t = At(i);
        return t.kind == TokenKind::PUNCT && TextIs(t, p);
    }
    template <typename S>
    bool IsKeyword(const S& k) const
    {
        return IsKeywordAt(pos, k);
    }
    template <typename S>
    bool IsKeywordAt(std::size_t i, const S& k) const
    {
        return IsWord(At(i), k);
    }
    // A non-raw identifier spelled `w` (keyword or contextual word).
    template <typename S>
    bool IsWord(const Token& t, const S& w) const
    {
        return t.kind == TokenKind::IDENT && !t.raw && TextIs(t, w);
    }
    template <typename S>
    bool Accept(const S& p)
    {
        if (IsPunct(p)) {
            Advance();
            return true;
        }
        return false;
    }
    template <typename S>
    void Expect(const S& p, const char* what = nullptr)
    {
        if (!Accept(p)) {
            FailExpected(what ? std::string(what) : "'" + std::string(p) + "'");
        }
    }
    template <typename S>
    void ExpectKeyword(const S& k)
    {
        if (!IsKeyword(k)) {
            FailExpected("'" + std::string(k) + "'");
        }
        Advance();
    }
    SrcIdentifier ExpectName(const char* what);
    bool IsNameStart() const { return Cur().kind == TokenKind::IDENT && !Cur().reserved; }
    [[noreturn]] void Fail(const Token& at, const std::string& message) const;
    [[noreturn]] void FailExpected(const std::string& what) const;
    std::string Describe(const Token& t) const;
    // The index just after the bracket group opening at `i`; the END token's index when the group
    // is not closed. Constant time (the matches are found with the tokens).
    std::size_t SkipGroup(std::size_t i) const
    {
        std::uint32_t match = i < tokens.size() ? MatchOf(tokens[i]) : Token::NO_INDEX;
        return match != Token::NO_INDEX ? std::size_t{match} + 1 : tokens.size() - 1;
    }
    // The index of the closing bracket of an opening one; NO_INDEX for any other token.
    static std::uint32_t MatchOf(const Token& t) { return t.kind == TokenKind::PUNCT ? t.aux : Token::NO_INDEX; }
    // Whether the group opening at `i` holds a ',' outside nested groups (a tuple, not parentheses).
    bool GroupHasTopLevelComma(std::size_t i) const;
    // `>` tokens written together (`>>`, `>=`, `>>=`) form one operator here; its token count.
    std::size_t JoinedGreater(std::string_view& op) const;

    template <typename T>
    OwnedPtr<T> Make(const Token& at)
    {
        auto node = MakeOwned<T>();
        node->begin = at.Begin();
        node->tag = options.tag;
        return node;
    }
    void Finish(AST::Node& node) const { node.end = Prev().End(); }

    // At '(' (token `t`): a tuple when the group holds a top-level ',' (a trailing one allowed),
    // otherwise one parenthesised element.
    template <typename Tuple, typename Paren, typename Elem, typename ParseElem>
    OwnedPtr<Elem> ParseTupleOrParen(const Token& t, std::vector<OwnedPtr<Elem>> Tuple::*items,
                                     OwnedPtr<Elem> Paren::*inner, ParseElem parseElem)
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
    template <typename T>
    OwnedPtr<T> MakeDecl(const Token& start, const Token& keyword)
    {
        auto decl = Make<T>(start);
        decl->keywordPos = keyword.Begin();
        decl->curFile = curFile;
        AttachPending(*decl);
        return decl;
    }
    void AttachPending(AST::Decl& decl);
    // Sets the bits of `bits` in `pack`, lowest first.
    static void SetBits(AST::AttributePack& pack, std::uint64_t bits);
    // A declaration without modifiers named by the current token (generic and enum-constructor
    // parameters, enum constructors, a setter's parameter).
    template <typename T>
    OwnedPtr<T> MakeNamed(const char* what)
    {
        auto decl = Make<T>(Cur());
        decl->keywordPos = Cur().Begin();
        decl->curFile = curFile;
        decl->identifier = ExpectName(what);
        return decl;
    }

    // Package level (parser.cpp).
    void ParsePackageHeader(AST::Package& pkg);
    // At a `#file` directive: its section.
    OwnedPtr<AST::File> ParseSection(AST::Package& pkg);
    // At the first `#file` directive: every section from here read on several threads, each into
    // its own part of the arena in source order. False, with nothing read, when the text is too
    // small, the arena too full, or the sections did not read as they do in turn (a section that
    // did not end where the next begins, or outgrew its part); the caller then reads them in turn.
    bool ParseSectionsApart(AST::Package& pkg);
    void ParseFileBody(AST::File& file);
    void ParseImport(AST::File& file);

    // Declarations (parse_decl.cpp).
    struct Modifiers {
        // Attribute bits (all below 64).
        std::uint64_t attrs = 0;
        bool isConst = false;
        const Token* first = nullptr;
    };
    // The bits set by @C and @Attributes go to `extraAttrs`.
    void ParseAnnotations(AST::RareList<OwnedPtr<AST::Annotation>>& out, std::uint64_t& extraAttrs);
    void SkipAnnotations();
    Modifiers ParseModifiers();
    OwnedPtr<AST::Decl> ParseDecl(DeclScope scope, std::string_view typeName);
    OwnedPtr<AST::Decl> ParseDeclAfterModifiers(DeclScope scope, std::string_view typeName, const Token& start);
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
    template <typename F>
    void FinishFunction(F& func, OwnedPtr<AST::FuncBody> body)
    {
        Finish(*body);
        func.funcBody = std::move(body);
        Finish(func);
    }
    void ParseParamList(AST::FuncBody& body, bool primaryCtor);
    void ParseMembers(std::vector<OwnedPtr<AST::Decl>>& out, DeclScope scope, std::string_view typeName,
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
    void ParseArgs(std::vector<OwnedPtr<AST::FuncArg>>& out, std::string_view close);

    // The tokens, shared by the readers of the sections.
    const TokenList& list;
    const TokenVector& tokens;
    const char* text;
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
        std::uint64_t attrs = 0;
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
