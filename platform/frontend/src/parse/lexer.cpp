// The interface-file lexer.
#include "quorvel/parse/lexer.h"

#include <array>
#include <cstring>

#include "quorvel/basic/source_manager.h"

namespace Quorvel {

namespace {

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Longest first; '>' is never joined (the parser joins `>>`, `>=` where they are operators).
constexpr std::array<const char*, 36> PUNCTS = {
    "...", "**=", "<<=", "&&=", "||=", "->", "<:", "==", "!=", "<=", "&&", "||", "**", "<<", "+=", "-=",
    "*=", "/=", "%=", "&=", "|=", "^=", "+", "-", "*", "/", "%", "<", ">", "=", "!", "&", "|", "^", "?", "@",
};
constexpr const char* SINGLE_PUNCTS = "()[]{},.:;";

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
std::size_t CodePoints(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s) {
        n += (c & 0xC0) != 0x80;
    }
    return n;
}

} // namespace

Lexer::Lexer(std::string_view text, SourceManager& sm, unsigned int firstFileID)
    : src(text), sourceManager(sm), fileID(firstFileID)
{
}

Position Lexer::Here() const { return Position(fileID, line - lineBase, Column()); }

bool Lexer::Fail(int l, int c, std::string message)
{
    err = LexError{Position(0, l, c), std::move(message)};
    return false;
}

bool Lexer::Tokenize(std::vector<Token>& out, LexError& error)
{
    out.clear();
    // At most about one token per three bytes of interface text; spares re-growing a huge vector.
    out.reserve(src.size() / 3 + 16);
    while (true) {
        if (!SkipSpaceAndComments()) {
            error = err;
            return false;
        }
        if (AtEnd()) {
            Token end;
            end.kind = TokenKind::END;
            end.begin = end.end = Here();
            end.phys = Phys();
            end.newlineBefore = true;
            out.push_back(end);
            return true;
        }
        if (!LexOne(out)) {
            error = err;
            return false;
        }
    }
}

bool Lexer::SkipSpaceAndComments()
{
    while (!AtEnd()) {
        char c = Peek();
        if (c == '\n') {
            ++pos;
            ++line;
            lineStart = pos;
            sawNewline = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            ++pos;
        } else if (c == '/' && Peek(1) == '/') {
            while (!AtEnd() && Peek() != '\n') {
                ++pos;
            }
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

bool Lexer::LexOne(std::vector<Token>& out)
{
    Token tok;
    tok.begin = Here();
    tok.phys = Phys();
    tok.newlineBefore = sawNewline;
    char c = Peek();
    std::size_t start = pos;
    if (c == '#') {
        if (!sawNewline) {
            return Fail(line, Column(), "a directive must begin a line");
        }
        return LexDirective(out);
    }
    sawNewline = false;
    if (c == 'r' && (Peek(1) == '\'' || Peek(1) == '"')) {
        ++pos;
        if (!LexString(tok, Peek())) {
            return false;
        }
        if (CodePoints(tok.value) != 1) {
            return Fail(tok.phys.line, tok.phys.column, "a rune literal holds exactly one character");
        }
        tok.kind = TokenKind::RUNE;
    } else if (IsIdentStart(c)) {
        while (IsIdentChar(Peek())) {
            ++pos;
        }
        tok.kind = TokenKind::IDENT;
        tok.text = std::string(src.substr(start, pos - start));
    } else if (c == '`') {
        ++pos;
        std::size_t nameStart = pos;
        while (IsIdentChar(Peek())) {
            ++pos;
        }
        if (Peek() != '`' || pos == nameStart || !IsIdentStart(src[nameStart])) {
            return Fail(tok.phys.line, tok.phys.column, "malformed raw identifier");
        }
        tok.kind = TokenKind::IDENT;
        tok.raw = true;
        tok.text = std::string(src.substr(nameStart, pos - nameStart));
        ++pos;
    } else if (IsDigit(c)) {
        if (!LexNumber(tok)) {
            return false;
        }
    } else if (c == '"' || c == '\'') {
        if (!LexString(tok, c)) {
            return false;
        }
        tok.kind = TokenKind::STRING;
    } else {
        const char* found = nullptr;
        for (const char* p : PUNCTS) {
            if (p[0] != c) {
                continue;
            }
            std::size_t n = std::strlen(p);
            if (src.substr(pos, n) == p) {
                found = p;
                break;
            }
        }
        std::string single;
        if (found == nullptr && c != '\0' && std::strchr(SINGLE_PUNCTS, c) != nullptr) {
            single.assign(1, c);
            found = single.c_str();
        }
        if (found == nullptr) {
            unsigned char u = static_cast<unsigned char>(c);
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02x", u);
            return Fail(line, Column(), std::string("unexpected character ") + buf);
        }
        tok.kind = TokenKind::PUNCT;
        tok.text = found;
        pos += tok.text.size();
    }
    if (tok.kind != TokenKind::IDENT && tok.kind != TokenKind::PUNCT) {
        tok.text = std::string(src.substr(start, pos - start));
    }
    tok.end = Here();
    out.push_back(std::move(tok));
    return true;
}

bool Lexer::LexDirective(std::vector<Token>& out)
{
    Token tok;
    tok.kind = TokenKind::DIRECTIVE;
    tok.phys = Phys();
    tok.newlineBefore = true;
    ++pos;
    std::size_t nameStart = pos;
    while (IsIdentChar(Peek())) {
        ++pos;
    }
    tok.text = std::string(src.substr(nameStart, pos - nameStart));
    if (tok.text == "file") {
        while (Peek() == ' ' || Peek() == '\t') {
            ++pos;
        }
        if (Peek() != '"') {
            return Fail(line, Column(), "expected the file path in quotes after '#file'");
        }
        Token path;
        path.phys = Phys();
        if (!LexString(path, '"')) {
            return false;
        }
        if (path.value.empty()) {
            return Fail(path.phys.line, path.phys.column, "the path of a file section is empty");
        }
        if (path.value.find('\0') != std::string::npos) {
            return Fail(path.phys.line, path.phys.column, "the path of a file section holds a NUL character");
        }
        tok.value = path.value;
    } else if (tok.text != "extra") {
        return Fail(tok.phys.line, tok.phys.column, "unknown directive '#" + tok.text + "'");
    }
    while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r') {
        ++pos;
    }
    if (!AtEnd() && Peek() != '\n' && !(Peek() == '/' && Peek(1) == '/')) {
        return Fail(line, Column(), "unexpected text after the directive");
    }
    tok.begin = Here();
    tok.end = tok.begin;
    if (tok.text == "file") {
        // Lines of the section count from 1 on the line after the directive.
        for (unsigned int id = 0; id < sourceManager.GetNumberOfFiles(); ++id) {
            if (sourceManager.GetSource(id).path == tok.value && id != 0) {
                return Fail(tok.phys.line, tok.phys.column, "duplicate file section \"" + tok.value + "\"");
            }
        }
        fileID = sourceManager.AddSource(tok.value);
        lineBase = line;
        tok.begin = tok.end = Position(fileID, 0, 1);
    }
    out.push_back(std::move(tok));
    sawNewline = false;
    return true;
}

bool Lexer::LexNumber(Token& tok)
{
    std::size_t start = pos;
    bool isFloat = false;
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
            return Fail(tok.phys.line, tok.phys.column, "malformed number literal");
        }
    } else {
        digits(IsDigit);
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
            if (!IsDigit(Peek())) {
                pos = save;
                return Fail(tok.phys.line, tok.phys.column, "malformed number literal");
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
        static constexpr std::array<std::string_view, 8> INT_SUFFIXES = {"i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64"};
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
        if (!(intSuffix && !isFloat) && !(floatSuffix && !hexOrBin)) {
            return Fail(tok.phys.line, tok.phys.column, "invalid number literal suffix '" + std::string(suffix) + "'");
        }
        isFloat |= floatSuffix;
    }
    tok.kind = isFloat ? TokenKind::FLOAT : TokenKind::INTEGER;
    tok.text = std::string(src.substr(start, pos - start));
    return true;
}

bool Lexer::LexString(Token& tok, char quote)
{
    int startLine = line;
    int startCol = Column();
    std::size_t start = pos;
    ++pos;
    std::string value;
    while (true) {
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
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                case 'r': value += '\r'; break;
                case 'b': value += '\b'; break;
                case 'f': value += '\f'; break;
                case 'v': value += '\v'; break;
                case '0': value += '\0'; break;
                case '\\': value += '\\'; break;
                case '\'': value += '\''; break;
                case '"': value += '"'; break;
                case '$': value += '$'; break;
                case 'u': {
                    if (Peek() != '{') {
                        return Fail(line, Column(), "expected '{' after '\\u'");
                    }
                    ++pos;
                    unsigned long cp = 0;
                    int n = 0;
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
                    AppendUtf8(value, cp);
                    break;
                }
                default:
                    return Fail(line, Column() - 2, "unknown escape sequence");
            }
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            return Fail(line, Column(), "control character in string literal");
        }
        value += c;
        ++pos;
    }
    tok.value = std::move(value);
    tok.text = std::string(src.substr(start, pos - start));
    return true;
}

} // namespace Quorvel
