// Splits an interface file into tokens. File-section directives register their file with the
// source manager and restart line counting, so token positions are section positions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quorvel/parse/token.h"

namespace Quorvel {

class SourceManager;

struct LexError {
    Position phys;
    std::string message;
};

class Lexer {
public:
    // `firstFileID` is the id under which the interface file itself is registered.
    Lexer(std::string_view text, SourceManager& sm, unsigned int firstFileID);
    // The whole token list, ending in one END token; false with `error` set on malformed input.
    bool Tokenize(std::vector<Token>& out, LexError& error);

private:
    bool Fail(int line, int col, std::string message);
    bool LexOne(std::vector<Token>& out);
    bool LexDirective(std::vector<Token>& out);
    bool LexNumber(Token& tok);
    bool LexString(Token& tok, char quote);
    bool SkipSpaceAndComments();
    Position Here() const;
    Position Phys() const { return Position(0, line, Column()); }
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
    LexError err;
};

} // namespace Quorvel
