// Splits an interface file into tokens. File-section directives register their file with the
// source manager and restart line counting, so token positions are section positions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "quorvel/parse/token.h"

namespace Quorvel {

class SourceManager;

struct LexError {
    Position phys;
    std::string message;
};

// Whether a word is one of the reader's keywords (no name unless written raw).
bool IsKeywordText(std::string_view word);

class Lexer {
public:
    // `firstFileID` is the id under which the interface file itself is registered.
    Lexer(std::string_view text, SourceManager& sm, unsigned int firstFileID);
    // The whole token list of the text, ending in one END token; false with `error` set on
    // malformed input. The list points into the text.
    bool Tokenize(TokenList& out, LexError& error);

private:
    bool Fail(int line, int col, std::string message);
    bool LexOne(TokenList& out);
    bool LexDirective(TokenList& out);
    bool LexNumber(Token& tok);
    // Reads a quoted literal from the quote at `pos`, its decoded value into `decoded`.
    bool LexString(char quote);
    bool SkipSpaceAndComments();
    bool IsDuplicateSection(const std::string& path);
    void StartToken(Token& tok) const;
    int Column() const { return static_cast<int>(pos - lineStart) + 1; }
    char Peek(std::size_t ahead = 0) const { return pos + ahead < src.size() ? src[pos + ahead] : '\0'; }
    bool AtEnd() const { return pos >= src.size(); }

    std::string_view src;
    SourceManager& sourceManager;
    std::size_t pos = 0;
    std::size_t lineStart = 0;
    int line = 1;
    // Physical line of the current section's directive (0 for the interface file itself).
    int lineBase = 0;
    unsigned int fileID;
    bool sawNewline = true;
    // The value of the last literal read.
    std::string decoded;
    // Paths a new file section may not take; filled at the first section.
    std::unique_ptr<std::unordered_set<std::string>> takenPaths;
    LexError err;
};

} // namespace Quorvel
