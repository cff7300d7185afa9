// The interface-file lexer.
#include "quorvel/parse/lexer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "quorvel/basic/source_manager.h"

namespace Quorvel {

namespace {

// Only ASCII letters and the underscore count. A byte of a multi-byte UTF-8 character therefore
// starts no identifier, and outside comments and literals LexOne reports it as an unexpected
// character.
constexpr bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes of identifiers, one table look-up per byte.
constexpr std::array<bool, 256> IDENT_CHARS = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = IsIdentStart(static_cast<char>(c)) || IsDigit(static_cast<char>(c));
    }
    return table;
}();
bool IsIdentChar(char c)
{
    // The cast keeps the index within 0 to 255; where char is signed, a byte such as 0xC3 would
    // otherwise give a negative index.
    return IDENT_CHARS[static_cast<unsigned char>(c)];
}
bool IsHex(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length of the operator or punctuation mark at `p` (`avail` bytes left), 0 when there is
// none. The longest one is taken; '>' is never joined (the parser joins `>>`, `>=` where they are
// operators).
std::size_t PunctLength(const char* p, std::size_t avail)
{
    // A missing byte reads as NUL, which matches no case below, so a mark at the very end of the
    // text is measured without reading past it.
    char d = avail > 1 ? p[1] : '\0';
    char e = avail > 2 ? p[2] : '\0';
    switch (p[0]) {
        // Two dots alone are not joined: `...` gives 3, while `..` gives 1 and then 1 again.
        case '.': return d == '.' && e == '.' ? 3 : 1;
        // The longest match is settled by looking at most two bytes ahead: `**=` gives 3, `**` and
        // `*=` give 2, `*a` gives 1. The three cases below work the same way.
        case '*': return d == '*' ? (e == '=' ? 3 : 2) : d == '=' ? 2 : 1;
        case '<': return d == '<' ? (e == '=' ? 3 : 2) : d == ':' || d == '=' ? 2 : 1;
        case '&': return d == '&' ? (e == '=' ? 3 : 2) : d == '=' ? 2 : 1;
        case '|': return d == '|' ? (e == '=' ? 3 : 2) : d == '=' ? 2 : 1;
        case '-': return d == '>' || d == '=' ? 2 : 1;
        case '=':
        case '!':
        case '+':
        case '/':
        case '%':
        case '^': return d == '=' ? 2 : 1;
        case '>':
        case '?':
        case '@':
        case '(':
        case ')':
        case '[':
        case ']':
        case '{':
        case '}':
        case ',':
        case ':':
        case ';': return 1;
        default: return 0;
    }
}

// Appends one code point in one to four bytes: 0x20AC takes the three-byte branch and becomes 0xE2
// 0x82 0xAC. It checks nothing itself; LexString has already refused surrogates and values above
// 0x10FFFF.
void AppendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Number of code points in a UTF-8 text (continuation bytes are not counted).
std::size_t CodePoints(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char c : s) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

} // namespace

std::string DuplicateSectionMessage(const std::string& path)
{
    return "duplicate file section \"" + path + "\"";
}

// Only words of the same length are compared, so a new keyword must be added under the case of its
// own length or it is never found.
bool IsKeywordText(std::string_view w)
{
    switch (w.size()) {
        case 2: return w == "as" || w == "if";
        case 3: return w == "mut" || w == "let" || w == "var";
        case 4:
            return w == "open" || w == "func" || w == "enum" || w == "type" || w == "prop" || w == "init" ||
                w == "else" || w == "true" || w == "this" || w == "This";
        case 5: return w == "const" || w == "class" || w == "where" || w == "false" || w == "super";
        case 6:
            return w == "import" || w == "public" || w == "static" || w == "sealed" || w == "unsafe" || w == "struct" ||
                w == "extend" || w == "return";
        case 7: return w == "package" || w == "private";
        case 8: return w == "internal" || w == "abstract" || w == "override";
        case 9: return w == "protected" || w == "interface";
        default: return false;
    }
}

// Collects the paths of the registered sources from id 1 up; id 0 is left out, so its path does
// not count as taken.
std::unordered_set<std::string> TakenSectionPaths(const SourceManager& sm)
{
    std::unordered_set<std::string> taken;
    for (unsigned int id = 1; id < sm.GetNumberOfFiles(); ++id) {
        taken.insert(sm.GetSource(id).path);
    }
    return taken;
}

// Finds the `#file` lines that start in [from, to) and counts the newlines in that range. A line
// belongs to the share that holds its first byte, so shares scanned side by side neither miss a
// cut nor report it twice. Nothing is lexed here, so a `#file` line inside a block comment is
// returned as well.
std::vector<SectionCut> Lexer::SectionCuts(std::string_view text, std::size_t from, std::size_t to,
                                           std::size_t& newlines)
{
    std::vector<SectionCut> cuts;
    const char* data = text.data();
    const std::size_t size = text.size();
    newlines = 0;
    std::size_t at = from;
    // The share begins in the middle of a line, which belongs to an earlier share, so scanning
    // starts after the next newline. If there is none, the whole share lies inside that line and
    // yields no cut and no newline.
    if (from > 0 && from < to && data[from - 1] != '\n') {
        const void* newline = std::memchr(data + from, '\n', to - from);
        if (newline == nullptr) {
            return cuts;
        }
        newlines = 1;
        at = static_cast<std::size_t>(static_cast<const char*>(newline) - data) + 1;
    }
    while (at < to) {
        std::size_t p = at;
        // Blanks are skipped up to the end of the text, not of the share: a line that starts
        // before `to` is judged here even if its `#file` lies beyond.
        while (p < size && (data[p] == ' ' || data[p] == '\t' || data[p] == '\r' || data[p] == '\f')) {
            ++p;
        }
        // The byte after the name must not continue an identifier, so `#files` makes no cut, while
        // `#file"a"` and a `#file` that ends the text do.
        if (size - p >= 5 && std::memcmp(data + p, "#file", 5) == 0 && (size - p == 5 || !IsIdentChar(data[p + 5]))) {
            cuts.push_back(SectionCut{at, p, static_cast<int>(newlines) + 1});
        }
        // The blanks may have carried p to or past `to`; then `to - p` would wrap around, so the
        // search is left out.
        const void* newline = p < to ? std::memchr(data + p, '\n', to - p) : nullptr;
        if (newline == nullptr) {
            break;
        }
        ++newlines;
        at = static_cast<std::size_t>(static_cast<const char*>(newline) - data) + 1;
    }
    return cuts;
}

Lexer::Lexer(std::string_view text, SourceManager& sm, unsigned int firstFileID)
    : src(text), sourceManager(&sm), fileID(firstFileID)
{
}

// For lexing one stretch through TokenizeStretch. There is no source manager, so the file id comes
// from the caller, and LexDirective must find `stretch` set or it would use the null pointer. The
// offset has to be the start of a line, as it also serves as lineStart, from which columns are
// counted.
Lexer::Lexer(std::string_view text, const StretchStart& start)
    : src(text), sourceManager(nullptr), pos(start.offset), lineStart(start.offset), line(start.line),
      fileID(start.fileID)
{
}

// Keeps the error in the lexer and returns false, so that callers can write `return Fail(...)`;
// Tokenize and TokenizeStretch copy it out. The line is that of the whole text, not of the
// section.
bool Lexer::Fail(int l, int c, std::string message)
{
    err = LexError{Position(0, l, c), std::move(message)};
    return false;
}

// Must run before the token's bytes are consumed and before sawNewline is cleared, since it
// records both as they stand. `line` counts within the section, `physLine` within the whole text.
void Lexer::StartToken(Token& tok) const
{
    tok.offset = static_cast<std::uint32_t>(pos);
    tok.fileID = fileID;
    tok.line = line - lineBase;
    tok.column = Column();
    tok.physLine = line;
    tok.newlineBefore = sawNewline;
}

TokenSink::TokenSink(TokenList& into, std::size_t expected) : mode(Mode::GROW), list(&into)
{
    list->tokens.clear();
    // At least one slot is made because Refill grows by doubling, and doubling zero would never
    // make room.
    list->tokens.resize(expected > 0 ? expected : 1);
    list->extras.clear();
    list->sections.clear();
    first = next = list->tokens.data();
    limit = first + list->tokens.size();
}

// Writes into a list the caller has already sized, from tokenBase on and for `count` tokens at
// most. The vector is not resized in this mode, so several sinks can fill separate ranges of one
// list.
TokenSink::TokenSink(TokenList& into, std::size_t tokens, std::size_t count, std::size_t extraAt, std::size_t sectionAt)
    : mode(Mode::FILL), list(&into), tokenBase(tokens), extraBase(extraAt), sectionBase(sectionAt)
{
    first = next = list->tokens.data() + tokenBase;
    limit = first + count;
}

// Only counts: tokens are written to the small `rooms` buffer, which is used over and over.
TokenSink::TokenSink() : mode(Mode::COUNT)
{
    first = next = rooms;
    limit = rooms + std::size(rooms);
}

// Makes room once the window from `first` to `limit` is used up. What that means depends on the
// mode: a larger vector, or the scratch buffer again.
void TokenSink::Refill()
{
    switch (mode) {
        case Mode::GROW: {
            const std::size_t made = list->tokens.size();
            list->tokens.resize(made * 2);
            // Resizing may move the tokens, so all three pointers are taken anew. For the same
            // reason a reference to an earlier token must not be used after a later Add.
            first = list->tokens.data();
            next = first + made;
            limit = first + list->tokens.size();
            return;
        }
        case Mode::FILL:
            // More than counted before: the rest goes nowhere.
            overflow = true;
            mode = Mode::COUNT;
            // Tokens already written are added to the count before the window moves to the scratch
            // buffer, so the total stays right and nothing is written beyond this sink's range.
            counted += static_cast<std::size_t>(next - first);
            first = next = rooms;
            limit = rooms + std::size(rooms);
            return;
        case Mode::COUNT:
            counted += static_cast<std::size_t>(next - first);
            next = first;
            return;
    }
}

// Returns the index in the whole list, counted from extraBase, for the token's `aux`. It is
// returned even when the extra is only counted or does not fit, so lexing goes on the same way in
// each mode.
std::uint32_t TokenSink::AddExtra(TokenExtra&& extra)
{
    const std::size_t index = extraBase + extras++;
    if (mode == Mode::GROW) {
        list->extras.push_back(std::move(extra));
    } else if (mode == Mode::FILL && index < list->extras.size()) {
        list->extras[index] = std::move(extra);
    } else {
        overflow |= mode == Mode::FILL;
    }
    return static_cast<std::uint32_t>(index);
}

void TokenSink::AddSection()
{
    const std::size_t index = sectionBase + sections++;
    // This is the index the next added token will get, so AddSection has to be called before the
    // directive's own Add.
    const auto token = static_cast<std::uint32_t>(tokenBase + Tokens());
    if (mode == Mode::GROW) {
        list->sections.push_back(token);
    } else if (mode == Mode::FILL && index < list->sections.size()) {
        list->sections[index] = token;
    } else {
        overflow |= mode == Mode::FILL;
    }
}

// A growing list is longer than what was lexed, so the unused slots at its end are cut off; the
// other modes leave the list as it is.
void TokenSink::Finish()
{
    if (mode == Mode::GROW) {
        list->tokens.resize(Tokens());
    }
}

bool Lexer::Tokenize(TokenList& out, LexError& error)
{
    out.text = src;
    if (src.size() >= Token::NO_INDEX) {
        // Token offsets are 32-bit.
        out.tokens.clear();
        out.extras.clear();
        out.sections.clear();
        error = LexError{Position(0, 1, 1), "the interface file is too large to read"};
        return false;
    }
    // At most about one token per three bytes of interface text; spares re-growing a huge vector.
    TokenSink sink(out, src.size() / 3 + 16);
    const bool ok = Run(sink);
    sink.Finish();
    if (!ok) {
        error = err;
    }
    return ok;
}

// Lexes from the constructor's position until a token would begin at or after stopAt. `result.end`
// is set on failure too; a value past stopAt tells the caller that a comment or token ran over the
// cut.
bool Lexer::TokenizeStretch(std::size_t stopAt, TokenSink& out, StretchResult& result)
{
    stop = stopAt;
    stretch = &result;
    const bool ok = Run(out);
    result.end = pos;
    if (!ok) {
        result.error = err;
    }
    return ok;
}

bool Lexer::Run(TokenSink& out)
{
    while (true) {
        if (!SkipSpaceAndComments()) {
            return false;
        }
        // Tested before the stop, so that a stretch whose stop is the end of the text still gets
        // its END token. A stretch that stops earlier adds none, which leaves one END in the
        // joined list.
        if (AtEnd()) {
            Token& end = out.Add();
            end = Token{};
            StartToken(end);
            end.kind = TokenKind::END;
            end.newlineBefore = true;
            return true;
        }
        // Blanks and comments are already skipped here, so a stretch that fits ends exactly on the
        // `#` of the next cut.
        if (pos >= stop) {
            return true;
        }
        if (!LexOne(out)) {
            return false;
        }
    }
}

bool Lexer::SkipSpaceAndComments()
{
    while (!AtEnd()) {
        char c = src[pos];
        if (c == '\n') {
            ++pos;
            ++line;
            lineStart = pos;
            sawNewline = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            ++pos;
        } else if (c == '/' && Peek(1) == '/') {
            std::size_t eol = src.find('\n', pos);
            // Stops on the newline rather than after it, so the branch above counts the line and
            // sets sawNewline.
            pos = eol == std::string_view::npos ? src.size() : eol;
        } else if (c == '/' && Peek(1) == '*') {
            int startLine = line;
            int startCol = Column();
            pos += 2;
            std::size_t depth = 1;
            while (depth > 0) {
                if (AtEnd()) {
                    return Fail(startLine, startCol, "unterminated block comment");
                }
                if (Peek() == '/' && Peek(1) == '*') {
                    pos += 2;
                    ++depth;
                } else if (Peek() == '*' && Peek(1) == '/') {
                    pos += 2;
                    --depth;
                } else {
                    if (Peek() == '\n') {
                        ++line;
                        lineStart = pos + 1;
                        // A newline inside a block comment counts as a line break for the token
                        // after it, so a directive may follow such a comment on its last line.
                        sawNewline = true;
                    }
                    ++pos;
                }
            }
        } else {
            return true;
        }
    }
    return true;
}

bool Lexer::LexOne(TokenSink& out)
{
    char c = src[pos];
    if (c == '#') {
        if (!sawNewline) {
            return Fail(line, Column(), "a directive must begin a line");
        }
        return LexDirective(out);
    }
    // Made in place; on an error the whole list is dropped.
    Token& tok = out.Add();
    // The slot may hold an earlier token, as the counting sink reuses its buffer, so every field
    // is reset first.
    tok = Token{};
    StartToken(tok);
    sawNewline = false;
    std::size_t start = pos;
    int startCol = tok.column;
    // An `r` directly before a quote opens a rune literal; any other `r` begins an ordinary
    // identifier.
    if (IsIdentStart(c) && !(c == 'r' && (Peek(1) == '\'' || Peek(1) == '"'))) {
        ++pos;
        while (pos < src.size() && IsIdentChar(src[pos])) {
            ++pos;
        }
        tok.kind = TokenKind::IDENT;
        tok.length = static_cast<std::uint32_t>(pos - start);
        tok.reserved = IsKeywordText(src.substr(start, pos - start));
        return true;
    }
    if (c == 'r' || c == '"' || c == '\'') {
        bool rune = c == 'r';
        if (rune) {
            ++pos;
        }
        if (!LexString(Peek())) {
            return false;
        }
        // Counted after escapes are decoded, in code points and not bytes: é as one code point is
        // two bytes and passes, but a plain e followed by a combining accent counts as two and
        // fails.
        if (rune && CodePoints(decoded) != 1) {
            return Fail(line, startCol, "a rune literal holds exactly one character");
        }
        tok.kind = rune ? TokenKind::RUNE : TokenKind::STRING;
        tok.aux = out.AddExtra(TokenExtra{decoded, 0});
    } else if (c == '`') {
        ++pos;
        std::size_t nameStart = pos;
        while (IsIdentChar(Peek())) {
            ++pos;
        }
        if (Peek() != '`' || pos == nameStart || !IsIdentStart(src[nameStart])) {
            return Fail(line, startCol, "malformed raw identifier");
        }
        tok.kind = TokenKind::IDENT;
        tok.raw = true;
        // Offset and length cover the name without its backquotes, while the column stays at the
        // opening one. Returning here skips the common length below, which would include them. The
        // name is not checked against the keywords, so a keyword can serve as a name.
        tok.offset = static_cast<std::uint32_t>(nameStart);
        tok.length = static_cast<std::uint32_t>(pos - nameStart);
        ++pos;
        return true;
    } else if (IsDigit(c)) {
        if (!LexNumber(tok)) {
            return false;
        }
    } else {
        std::size_t n = PunctLength(src.data() + pos, src.size() - pos);
        if (n == 0) {
            // Through unsigned char the byte prints as two hex digits, such as 0xc3; a negative
            // char would be widened to eight.
            unsigned char u = static_cast<unsigned char>(c);
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02x", u);
            return Fail(line, Column(), std::string("unexpected character ") + buf);
        }
        tok.kind = TokenKind::PUNCT;
        pos += n;
    }
    tok.length = static_cast<std::uint32_t>(pos - start);
    return true;
}

// Also records the path, so asking twice about the same one gives true the second time. The set is
// filled from the source manager on first use and afterwards grows only through this call.
bool Lexer::IsDuplicateSection(const std::string& path)
{
    if (!takenPaths) {
        takenPaths = std::make_unique<std::unordered_set<std::string>>(TakenSectionPaths(*sourceManager));
    }
    return !takenPaths->insert(path).second;
}

// Reads `#file "path"` or `#extra`, which may be followed on the line only by blanks and a `//`
// comment. The token is built apart and added last, because the section's index is taken from the
// number of tokens before it.
bool Lexer::LexDirective(TokenSink& out)
{
    Token tok;
    tok.kind = TokenKind::DIRECTIVE;
    tok.physLine = line;
    tok.newlineBefore = true;
    int physCol = Column();
    ++pos;
    std::size_t nameStart = pos;
    while (IsIdentChar(Peek())) {
        ++pos;
    }
    tok.offset = static_cast<std::uint32_t>(nameStart);
    tok.length = static_cast<std::uint32_t>(pos - nameStart);
    std::string_view name = src.substr(nameStart, pos - nameStart);
    bool file = name == "file";
    TokenExtra extra;
    extra.physColumn = physCol;
    if (file) {
        while (Peek() == ' ' || Peek() == '\t') {
            ++pos;
        }
        if (Peek() != '"') {
            return Fail(line, Column(), "expected the file path in quotes after '#file'");
        }
        int pathCol = Column();
        if (!LexString('"')) {
            return false;
        }
        if (decoded.empty()) {
            return Fail(line, pathCol, "the path of a file section is empty");
        }
        if (decoded.find('\0') != std::string::npos) {
            return Fail(line, pathCol, "the path of a file section holds a NUL character");
        }
        extra.value = decoded;
    } else if (name != "extra") {
        return Fail(tok.physLine, physCol, "unknown directive '#" + std::string(name) + "'");
    }
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r') {
        ++pos;
    }
    if (!AtEnd() && Peek() != '\n' && !(Peek() == '/' && Peek(1) == '/')) {
        return Fail(line, Column(), "unexpected text after the directive");
    }
    if (file) {
        if (stretch != nullptr) {
            // The caller checks and registers the path of a stretch's one section.
            if (stretch->opened) {
                // Fails without setting an error; the caller must look at secondSection before it
                // uses the error. The first stretch comes with `opened` already set, so any
                // `#file` in it ends here.
                stretch->secondSection = true;
                return false;
            }
            stretch->opened = true;
            stretch->path = extra.value;
            stretch->directive = Position(0, tok.physLine, physCol);
        } else if (IsDuplicateSection(extra.value)) {
            return Fail(tok.physLine, physCol, DuplicateSectionMessage(extra.value));
        } else {
            fileID = sourceManager->AddSource(extra.value);
        }
        // Lines of the section count from 1 on the line after the directive.
        lineBase = line;
        tok.fileID = fileID;
        tok.line = 0;
        tok.column = 1;
    } else {
        tok.fileID = fileID;
        tok.line = line - lineBase;
        tok.column = Column();
    }
    tok.aux = out.AddExtra(std::move(extra));
    if (file) {
        out.AddSection();
    }
    out.Add() = tok;
    sawNewline = false;
    return true;
}

bool Lexer::LexNumber(Token& tok)
{
    bool isFloat = false;
    // Passes digits and underscores but counts only the digits, so that `0x_` is found to have
    // none and is refused.
    auto digits = [this](auto pred) {
        std::size_t n = 0;
        while (pred(Peek()) || Peek() == '_') {
            n += Peek() != '_';
            ++pos;
        }
        return n;
    };
    char base = (Peek() == '0') ? Peek(1) : '\0';
    if (base == 'x' || base == 'b' || base == 'o') {
        pos += 2;
        std::size_t n = base == 'x' ? digits(IsHex)
            : base == 'b'           ? digits([](char c) { return c == '0' || c == '1'; })
                                    : digits([](char c) { return c >= '0' && c <= '7'; });
        if (n == 0) {
            return Fail(tok.physLine, tok.column, "malformed number literal");
        }
    } else {
        digits(IsDigit);
        // The point belongs to the number only if a digit follows, so `1...` lexes as the integer
        // 1 and then `...`.
        if (Peek() == '.' && IsDigit(Peek(1))) {
            isFloat = true;
            ++pos;
            digits(IsDigit);
        }
        if (Peek() == 'e' || Peek() == 'E') {
            std::size_t save = pos;
            ++pos;
            if (Peek() == '+' || Peek() == '-') {
                ++pos;
            }
            // A decimal number followed directly by e or E must have an exponent with a digit:
            // `1e5` and `1e+5` are floats, `1e` and `1e+` are errors.
            if (!IsDigit(Peek())) {
                pos = save;
                return Fail(tok.physLine, tok.column, "malformed number literal");
            }
            digits(IsDigit);
            isFloat = true;
        }
    }
    if (IsIdentStart(Peek())) {
        std::size_t sufStart = pos;
        while (IsIdentChar(Peek())) {
            ++pos;
        }
        std::string_view suffix = src.substr(sufStart, pos - sufStart);
        static constexpr std::array<std::string_view, 8> INT_SUFFIXES = {"i8", "i16", "i32", "i64",
                                                                         "u8", "u16", "u32", "u64"};
        static constexpr std::array<std::string_view, 3> FLOAT_SUFFIXES = {"f16", "f32", "f64"};
        bool intSuffix = false;
        bool floatSuffix = false;
        for (auto s : INT_SUFFIXES) {
            intSuffix |= s == suffix;
        }
        for (auto s : FLOAT_SUFFIXES) {
            floatSuffix |= s == suffix;
        }
        bool hexOrBin = base == 'x' || base == 'b' || base == 'o';
        // Integer suffixes need a number without fraction or exponent, float suffixes one without
        // a base prefix: `1u8` and `1f32` pass, `1.5i32` and `0b1f32` fail. In `0x1f32` the hex
        // digits have already taken the f32, so no suffix is left.
        if (!(intSuffix && !isFloat) && !(floatSuffix && !hexOrBin)) {
            return Fail(tok.physLine, tok.column, "invalid number literal suffix '" + std::string(suffix) + "'");
        }
        isFloat |= floatSuffix;
    }
    tok.kind = isFloat ? TokenKind::FLOAT : TokenKind::INTEGER;
    return true;
}

// Expects pos on the opening quote and leaves it after the closing one. The text with its escapes
// resolved goes into `decoded`, which the next literal overwrites, so callers take it at once. The
// other kind of quote may stand inside unescaped.
bool Lexer::LexString(char quote)
{
    int startLine = line;
    int startCol = Column();
    ++pos;
    decoded.clear();
    while (true) {
        // A literal cannot run over a line end, so `line` and lineStart stay valid throughout.
        if (AtEnd() || Peek() == '\n') {
            return Fail(startLine, startCol, "unterminated string literal");
        }
        char c = Peek();
        if (c == quote) {
            ++pos;
            break;
        }
        if (c == '\\') {
            char e = Peek(1);
            pos += 2;
            switch (e) {
                case 'n': decoded += '\n'; break;
                case 't': decoded += '\t'; break;
                case 'r': decoded += '\r'; break;
                case 'b': decoded += '\b'; break;
                case 'f': decoded += '\f'; break;
                case 'v': decoded += '\v'; break;
                case '0': decoded += '\0'; break;
                case '\\': decoded += '\\'; break;
                case '\'': decoded += '\''; break;
                case '"': decoded += '"'; break;
                case '$': decoded += '$'; break;
                case 'u': {
                    if (Peek() != '{') {
                        return Fail(line, Column(), "expected '{' after '\\u'");
                    }
                    ++pos;
                    unsigned long cp = 0;
                    int n = 0;
                    // Eight digits at most keep cp within 32 bits; a ninth stands where the
                    // closing brace must be and fails the check below.
                    while (IsHex(Peek()) && n < 8) {
                        char h = Peek();
                        cp = cp * 16 + static_cast<unsigned long>(IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
                        ++pos;
                        ++n;
                    }
                    if (n == 0 || Peek() != '}' || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                        return Fail(line, Column(), "malformed unicode escape");
                    }
                    ++pos;
                    AppendUtf8(decoded, cp);
                    break;
                }
                // Two bytes have been passed by now, so the column is moved back to the backslash.
                default: return Fail(line, Column() - 2, "unknown escape sequence");
            }
            continue;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be refused as control characters. A tab may stand in a literal as it is.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            return Fail(line, Column(), "control character in string literal");
        }
        decoded += c;
        ++pos;
    }
    return true;
}

} // namespace Quorvel
