// The reader's driver: tokens, helpers, the package header, file sections and imports.
#include <fstream>
#include <sstream>

#include "parser_impl.h"
#include "quorvel/basic/diagnostic.h"
#include "quorvel/basic/node_arena.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/lexer.h"
#include "reader_threads.h"

namespace Quorvel {

using namespace AST;

DepthGuard::DepthGuard(ParserImpl& p, std::size_t weight) : parser(p)
{
    Add(weight);
}

// Charges before testing, so a depth equal to maxDepth still passes and one more fails. The
// destructor gives back `charged`, which sums the constructor's weight and later calls.
void DepthGuard::Add(std::size_t more)
{
    parser.depth += more;
    charged += more;
    if (parser.depth > parser.options.maxDepth) {
        parser.Fail(parser.Cur(),
                    "nesting too deep (more than " + std::to_string(parser.options.maxDepth) + " levels)");
    }
}

ParserImpl::ParserImpl(const TokenList& toks, const std::string& qvoPath, unsigned int qvoFileID,
                       const ParseOptions& opts)
    : list(toks), tokens(list.tokens), text(list.text.data()), path(qvoPath), qvoID(qvoFileID), options(opts)
{
}

// Shares the token list but starts with its own position, zero depth, no current file and nothing
// pending, so readers on different threads do not touch each other's state.
ParserImpl::ParserImpl(const ParserImpl& whole, std::size_t start)
    : list(whole.list), tokens(list.tokens), text(whole.text), pos(start), path(whole.path), qvoID(whole.qvoID),
      options(whole.options)
{
}

// Reports the token's physical place in the interface text, which the driver pairs with the
// interface file's ID, even for a token inside a `#file` section.
void ParserImpl::Fail(const Token& at, const std::string& message) const
{
    throw ParseFailure{list.Phys(at), message};
}

void ParserImpl::FailExpected(const std::string& what) const
{
    Fail(Cur(), "expected " + what + ", found " + Describe(Cur()));
}

// Words and punctuation are quoted as spelled, raw identifiers with their backticks; literals are
// named by kind only, so a long string does not fill the message.
std::string ParserImpl::Describe(const Token& t) const
{
    std::string spelling(Text(t));
    switch (t.kind) {
        case TokenKind::END: return "end of file";
        case TokenKind::IDENT: return t.raw ? "'`" + spelling + "`'" : "'" + spelling + "'";
        case TokenKind::INTEGER:
        case TokenKind::FLOAT: return "number literal";
        case TokenKind::STRING: return "string literal";
        case TokenKind::RUNE: return "rune literal";
        case TokenKind::PUNCT: return "'" + spelling + "'";
        case TokenKind::DIRECTIVE: return "'#" + spelling + "'";
    }
    return "token";
}

// Reserved words are refused here. The raw flag goes into the identifier, so a name written in
// backticks stays distinguishable later.
SrcIdentifier ParserImpl::ExpectName(const char* what)
{
    if (!IsNameStart()) {
        FailExpected(what);
    }
    const Token& t = Cur();
    SrcIdentifier id(std::string(Text(t)), t.Begin(), t.End(), t.raw);
    Advance();
    return id;
}

void ParserImpl::SetBits(AttributePack& pack, std::uint64_t bits)
{
    // Stops once no higher bit is left: for binary 1010 it sets attributes 1 and 3 and ends after
    // four rounds.
    for (unsigned int bit = 0; bits != 0; ++bit, bits >>= 1) {
        if ((bits & 1) != 0) {
            pack.SetAttr(bit);
        }
    }
}

// `(f(a, b))` gives false and `(a, f(b))` gives true.
bool ParserImpl::GroupHasTopLevelComma(std::size_t i) const
{
    std::size_t close = SkipGroup(i);
    for (std::size_t k = i + 1; k < close && k < tokens.size(); ++k) {
        if (IsPunctAt(k, ",")) {
            return true;
        }
        // Jumps to the closing bracket of a nested group, and the loop's increment then steps past
        // it, so commas inside the group are not seen.
        if (std::uint32_t match = MatchOf(tokens[k]); match != Token::NO_INDEX) {
            k = match;
        }
    }
    return false;
}

// Only looks ahead; the caller must advance by the returned count. `op` views a string literal, so
// it stays valid after the call.
std::size_t ParserImpl::JoinedGreater(std::string_view& op) const
{
    op = ">";
    std::size_t n = 1;
    // Tokens join only when they touch on one line: `> >` stays a single `>` with count 1, while
    // `>>=` gives count 3.
    auto adjacent = [this](std::size_t a) { return At(a).End() == At(a + 1).Begin() && !At(a + 1).newlineBefore; };
    if (IsPunctAt(pos + 1, ">") && adjacent(pos)) {
        op = ">>";
        n = 2;
        if (IsPunctAt(pos + 2, "=") && adjacent(pos + 1)) {
            op = ">>=";
            n = 3;
        }
    } else if (IsPunctAt(pos + 1, "=") && adjacent(pos)) {
        op = ">=";
        n = 2;
    } else if (IsPunctAt(pos + 1, "==") && adjacent(pos)) {
        op = ">==";
        n = 2;
    }
    return n;
}

// Reads in the order of the text: package header, the interface file's own section, then the
// `#file` sections. The package node is made first, so it precedes its parts in the arena.
OwnedPtr<Package> ParserImpl::ParsePackage()
{
    auto pkg = Make<Package>(Cur());
    pkg->begin = Position(qvoID, 1, 1);
    pkg->fullPackageName = "default";
    ParsePackageHeader(*pkg);

    // The interface file's own section: kept when it holds anything, or when it is the only one.
    auto first = Make<File>(Cur());
    first->begin = Position(qvoID, 1, 1);
    first->filePath = path;
    first->fileID = qvoID;
    first->curPackage = pkg.get();
    ParseFileBody(*first);
    bool firstUsed = !first->imports.empty() || !first->decls.empty() || !first->extraDecls.empty();
    // A text with no `#file` section still yields one file, even when it is empty.
    if (firstUsed || Cur().kind == TokenKind::END) {
        pkg->files.push_back(std::move(first));
    } else {
        first.reset();
    }
    // On false the position has not moved and no file was added, so the loop starts again from the
    // same first directive.
    if (!ParseSectionsApart(*pkg)) {
        while (Cur().kind == TokenKind::DIRECTIVE && TextIs(Cur(), "file")) {
            pkg->files.push_back(ParseSection(*pkg));
        }
    }
    if (Cur().kind != TokenKind::END) {
        FailExpected("a declaration");
    }
    // The end is taken in the interface text itself, since tokens of a section carry positions of
    // another file.
    Position phys = list.Phys(Cur());
    pkg->end = Position(qvoID, phys.line, phys.column);
    return pkg;
}

// Must be called at a `#file` directive, whose token holds the section's path and file ID. The
// package is only pointed to, not changed; the caller adds the file.
OwnedPtr<File> ParserImpl::ParseSection(Package& pkg)
{
    auto file = Make<File>(Cur());
    file->filePath = list.Value(Cur());
    file->fileID = Cur().fileID;
    file->begin = Position(file->fileID, 1, 1);
    file->curPackage = &pkg;
    Advance();
    ParseFileBody(*file);
    return file;
}

void ParserImpl::ParsePackageHeader(Package& pkg)
{
    // Looks ahead without consuming: when no `package` follows, the modifiers belong to the first
    // import or declaration and must stay unread.
    std::size_t j = pos;
    while (IsKeywordAt(j, "public") || IsKeywordAt(j, "protected") || IsKeywordAt(j, "internal") ||
           IsKeywordAt(j, "private")) {
        ++j;
    }
    if (!IsKeywordAt(j, "package")) {
        return;
    }
    auto spec = Make<PackageSpec>(Cur());
    if (j - pos > 1) {
        Fail(At(pos + 1), "conflicting access modifiers of the package");
    }
    if (j > pos) {
        std::string_view m = Text(Cur());
        spec->access = m == "public" ? AccessLevel::PUBLIC
            : m == "protected"       ? AccessLevel::PROTECTED
            : m == "internal"        ? AccessLevel::INTERNAL
                                     : AccessLevel::PRIVATE;
        Advance();
    }
    ExpectKeyword("package");
    SrcIdentifier name = ExpectName("a package name");
    std::string full = name.Val();
    // `name` holds the last segment read, and moves to the prefix only when another dot follows:
    // `a.b.c` gives prefixes `a`, `b` and package name `c`.
    while (IsPunct(".")) {
        Advance();
        spec->prefixPaths.push_back(name.Val());
        name = ExpectName("a package name");
        full += "." + name.Val();
    }
    spec->packageName = name;
    Finish(*spec);
    pkg.fullPackageName = full;
    // Copied before the spec is moved into the package on the next line.
    pkg.accessible = spec->access;
    pkg.packageSpec = std::move(spec);
    ExpectDeclEnd();
}

// Stops at END or the next `#file` without consuming it; ParsePackage and the threaded reader both
// rely on the position left there.
void ParserImpl::ParseFileBody(File& file)
{
    // Declarations made from here on take this pointer as their file, so it must be set before the
    // first one is read.
    curFile = &file;
    bool extra = false;
    while (true) {
        const Token& t = Cur();
        if (t.kind == TokenKind::END || (t.kind == TokenKind::DIRECTIVE && TextIs(t, "file"))) {
            break;
        }
        if (t.kind == TokenKind::DIRECTIVE) {
            if (extra) {
                Fail(t, "a file section has one '#extra' at most");
            }
            extra = true;
            Advance();
            continue;
        }
        if (Accept(";")) {
            continue;
        }
        // Modifiers are skipped only to see what they stand before; `pos` stays put, so the import
        // or declaration reads them itself.
        std::size_t j = pos;
        while (IsKeywordAt(j, "public") || IsKeywordAt(j, "protected") || IsKeywordAt(j, "internal") ||
               IsKeywordAt(j, "private")) {
            ++j;
        }
        if (IsKeywordAt(j, "import")) {
            if (extra || !file.decls.empty()) {
                Fail(t, "imports must come before the declarations of a file");
            }
            ParseImport(file);
            continue;
        }
        if (IsKeywordAt(j, "package")) {
            Fail(t, "the package header must come first in the interface file");
        }
        auto decl = ParseDecl(DeclScope::TOP_LEVEL, "");
        (extra ? file.extraDecls : file.decls).push_back(std::move(decl));
    }
    // If the text opens with `#file`, the interface file's own section reads no token and Prev()
    // is that directive, which may carry another file ID; the empty file then ends where it
    // begins.
    file.end = Prev().fileID == file.fileID ? Prev().End() : file.begin;
}

// One statement may give several specs: `import a.{B, C as D}` appends one for `B` and one for
// `C`, both starting at the first token of the statement.
void ParserImpl::ParseImport(File& file)
{
    const Token& start = Cur();
    AttributePack attrs;
    if (!IsKeyword("import")) {
        // The caller has seen modifiers followed by `import`, so anything else in second place is
        // a second modifier.
        if (!IsKeywordAt(pos + 1, "import")) {
            Fail(Next(), "conflicting access modifiers of the import");
        }
        std::string_view m = Text(Cur());
        attrs.SetAttr(m == "public"          ? Attribute::PUBLIC
                          : m == "protected" ? Attribute::PROTECTED
                          : m == "internal"  ? Attribute::INTERNAL
                                             : Attribute::PRIVATE);
        Advance();
    }
    ExpectKeyword("import");
    std::vector<std::string> prefix;
    // A spec for each imported name; made as the name is met.
    auto makeSpec = [&](const SrcIdentifier& name, bool wildcard) {
        auto spec = Make<ImportSpec>(start);
        spec->attributes = attrs;
        spec->keywordPos = start.Begin();
        spec->content.prefixPaths = prefix;
        spec->content.identifier = name;
        spec->content.isWildcard = wildcard;
        spec->content.isDecl = !wildcard;
        spec->identifier = name;
        spec->curFile = &file;
        // An alias replaces the name the import is known by, while `content` keeps the original
        // one. A wildcard takes no alias.
        if (!wildcard && IsKeyword("as")) {
            Advance();
            spec->content.aliasName = ExpectName("an alias name");
            spec->identifier = spec->content.aliasName;
        }
        Finish(*spec);
        file.imports.push_back(std::move(spec));
    };
    SrcIdentifier name = ExpectName("a package name");
    // In each round `name` is the last segment read. For `import a.b.C`, `a` and `b` move to the
    // prefix at their dots, and `C` becomes the member when no dot follows.
    while (true) {
        if (!IsPunct(".")) {
            if (prefix.empty()) {
                Fail(start, "an import names a package and a member, as in 'import a.B'");
            }
            makeSpec(name, false);
            break;
        }
        Advance();
        prefix.push_back(name.Val());
        if (IsPunct("*")) {
            const Token& star = Cur();
            // Steps past the star before the spec is made, because Finish takes the end from the
            // token before the current one.
            Advance();
            makeSpec(SrcIdentifier("*", star.Begin(), star.End(), false), true);
            break;
        }
        if (IsPunct("{")) {
            Advance();
            // Earlier imports are already in the list, so this count marks where the specs of this
            // brace list begin.
            std::size_t before = file.imports.size();
            while (!IsPunct("}")) {
                makeSpec(ExpectName("an imported name"), false);
                if (!Accept(",")) {
                    break;
                }
            }
            Expect("}");
            if (file.imports.size() == before) {
                Fail(Prev(), "an import list names at least one member");
            }
            // Each spec was ended at its own name or alias; all are now stretched to the closing
            // brace.
            for (std::size_t k = before; k < file.imports.size(); ++k) {
                Finish(*file.imports[k]);
            }
            break;
        }
        name = ExpectName("a name");
    }
    ExpectDeclEnd();
}

// A `;` is consumed, but a `}`, a directive or END is left for the caller, which ends its own loop
// on it.
void ParserImpl::ExpectDeclEnd()
{
    if (Accept(";")) {
        return;
    }
    const Token& t = Cur();
    if (t.kind == TokenKind::END || t.kind == TokenKind::DIRECTIVE || t.newlineBefore || IsPunct("}")) {
        return;
    }
    FailExpected("';' or a new line");
}

namespace {

// Parses `text`, registered as `id`.
OwnedPtr<Package> ParseRegistered(std::string_view text, unsigned int id, const std::string& path, SourceManager& sm,
                                  DiagnosticEngine& diag, NodeArena& arena, const ParseOptions& options)
{
    TokenList tokens;
    LexError lexError;
    // About four bytes a token.
    const std::size_t lexThreads = text.size() / 4 >= options.sectionsApartFrom ? ReaderThreads(options) : 1;
    // A lexing error ends the read here with one diagnostic, before any node is made.
    if (!TokenizeText(text, sm, id, lexThreads, tokens, lexError)) {
        diag.Error(Position(id, lexError.phys.line, lexError.phys.column), lexError.message);
        return nullptr;
    }
    // Makes the arena current for this thread's nodes; ParseSectionsApart also finds it through
    // NodeArena::Current().
    NodeArena::Scope scope(arena);
    OwnedPtr<Package> pkg;
    try {
        pkg = ParserImpl(tokens, path, id, options).ParsePackage();
    } catch (const ParseFailure& failure) {
        // The throw came before the assignment, so `pkg` is still null and the caller gets null
        // along with the diagnostic.
        diag.Error(Position(id, failure.phys.line, failure.phys.column), failure.message);
    } catch (const ArenaExhausted&) {
        diag.Error(Position(id, 1, 1), "the interface file is too large to read");
    }
    // Reached after success and after both handled failures. The parser, which refers to the
    // tokens, was a temporary and is gone by now.
    ReleaseTokens(tokens, lexThreads);
    return pkg;
}

} // namespace

OwnedPtr<Package> ParseInterfaceText(std::string_view text, const std::string& path, SourceManager& sm,
                                     DiagnosticEngine& diag, NodeArena& arena, const ParseOptions& options)
{
    // The source table gets its own copy, while parsing reads the caller's view.
    const unsigned int id = sm.AddSource(path, std::string(text));
    return ParseRegistered(text, id, path, sm, diag, arena, options);
}

OwnedPtr<Package> ParseInterfaceFile(const std::string& path, SourceManager& sm, DiagnosticEngine& diag,
                                     NodeArena& arena, const ParseOptions& options)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diag.Error("cannot read interface file '" + path + "'");
        return nullptr;
    }
    std::string text;
    // Sized from the file's length where it has one (a pipe has none); the read below decides.
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    // Seeking fails on a pipe; clearing the error state lets the loop below read it from the
    // start.
    if (!in) {
        in.clear();
    } else if (length > 0 && static_cast<std::size_t>(length) <= MAX_INTERFACE_FILE_SIZE) {
        // Read in place; a file that grew since is read on below.
        text.resize(static_cast<std::size_t>(length));
        in.read(text.data(), length);
        // Cuts the buffer to the bytes really read, in case the file shrank after its length was
        // taken.
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    char buf[65536];
    // The last, short read fails but still delivers bytes, so gcount() keeps the loop going for
    // it; the next read gives zero and ends it.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > MAX_INTERFACE_FILE_SIZE) {
            diag.Error("interface file '" + path + "' is larger than " + std::to_string(MAX_INTERFACE_FILE_SIZE) +
                       " bytes");
            return nullptr;
        }
    }
    // Reaching the end sets the fail state as well, so only bad() tells a real read error apart.
    if (in.bad()) {
        diag.Error("cannot read interface file '" + path + "'");
        return nullptr;
    }
    // Registered without its text, which the source table takes over after the read.
    const unsigned int id = sm.AddSource(path);
    OwnedPtr<Package> pkg = ParseRegistered(text, id, path, sm, diag, arena, options);
    // Moved only now because parsing reads `text` in place; done even when the parse failed.
    sm.SetBuffer(id, std::move(text));
    return pkg;
}

} // namespace Quorvel
