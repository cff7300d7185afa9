// Splits an interface file into tokens. File-section directives register their file with the
// source manager and restart line counting, so token positions are section positions.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "quorvel/parse/token.h"

namespace Quorvel {

class SourceManager;

struct LexError {
    Position phys;
    std::string message;
};

// Whether a word is one of the reader's keywords (no name unless written raw).
bool IsKeywordText(std::string_view word);

// A line whose first bytes are blanks and `#file`: where a file section may begin.
struct SectionCut {
    // The line's first byte, and the '#'.
    std::size_t lineStart = 0;
    std::size_t hash = 0;
    // Its physical line.
    int line = 1;
};

// A stretch of the text lexed on its own: from a line start (the text's, or a cut's) to the first
// token at or after a stop.
struct StretchStart {
    std::size_t offset = 0;
    int line = 1;
    // The id of the text itself for the first stretch, else the id its `#file` section will get.
    unsigned int fileID = 0;
};

struct StretchResult {
    // Where the lexer stopped: at the first token at or after the stop, or the text's end.
    std::size_t end = 0;
    LexError error;
    // Its `#file` directive passed its own checks: the path, and the directive's physical
    // position. Whether the path is taken is for the caller to check.
    bool opened = false;
    std::string path;
    Position directive;
    // Another `#file` directive followed before the stop (the stretches do not fit the text).
    // The caller sets `opened` of the first stretch, which holds no section of its own.
    bool secondSection = false;
};

// Where a lexer puts the tokens it makes: a list it grows, a part of a list sized before (from the
// counts of an earlier lexing of the same stretch), or nowhere (it only counts them).
class TokenSink {
public:
    // Appends to `list`, room for `expected` tokens made at once.
    TokenSink(TokenList& list, std::size_t expected);
    // Fills `list` from the given indices on, at most `tokens` tokens; more is an overflow.
    TokenSink(TokenList& list, std::size_t tokenBase, std::size_t tokens, std::size_t extraBase,
              std::size_t sectionBase);
    // Counts only.
    TokenSink();
    TokenSink(const TokenSink&) = delete;
    TokenSink& operator=(const TokenSink&) = delete;

    // A token's room, to be set whole.
    Token& Add()
    {
        if (next == limit) {
            Refill();
        }
        return *next++;
    }
    // The index of the extra in the list.
    std::uint32_t AddExtra(TokenExtra&& extra);
    // The next token is a `#file` directive.
    void AddSection();
    std::size_t Tokens() const { return counted + static_cast<std::size_t>(next - first); }
    std::size_t Extras() const { return extras; }
    std::size_t Sections() const { return sections; }
    bool Overflowed() const { return overflow; }
    // A growing list is cut to the tokens added.
    void Finish();

private:
    enum class Mode { GROW, FILL, COUNT };
    void Refill();

    Mode mode;
    TokenList* list = nullptr;
    std::size_t tokenBase = 0;
    std::size_t extraBase = 0;
    std::size_t sectionBase = 0;
    Token* first = nullptr;
    Token* next = nullptr;
    Token* limit = nullptr;
    // Tokens counted before `first`: counting reuses a few rooms.
    std::size_t counted = 0;
    std::size_t extras = 0;
    std::size_t sections = 0;
    bool overflow = false;
    Token rooms[64];
};

// The paths a new file section may not take: those of the files registered, the one with id 0
// excepted.
std::unordered_set<std::string> TakenSectionPaths(const SourceManager& sm);
std::string DuplicateSectionMessage(const std::string& path);

class Lexer {
public:
    // `firstFileID` is the id under which the interface file itself is registered.
    Lexer(std::string_view text, SourceManager& sm, unsigned int firstFileID);
    // The whole token list of the text, ending in one END token; false with `error` set on
    // malformed input. The list points into the text.
    bool Tokenize(TokenList& out, LexError& error);

    // A lexer of one stretch that leaves the source manager alone.
    Lexer(std::string_view text, const StretchStart& start);
    // The tokens from the stretch's start to the first token at or after `stop` (ending in END
    // only when that is the text's end); false with `result.error` set on malformed input, or
    // with `result.secondSection` set.
    bool TokenizeStretch(std::size_t stop, TokenSink& out, StretchResult& result);

    // Every line beginning in [from, to) with blanks and `#file`, in order, its line counted from
    // `from` (1 there); `newlines` the line breaks in [from, to). Each `#file` directive is on such
    // a line unless a comment stands before it on its line; a cut may lie in a block comment.
    static std::vector<SectionCut> SectionCuts(std::string_view text, std::size_t from, std::size_t to,
                                               std::size_t& newlines);

private:
    bool Run(TokenSink& out);
    bool Fail(int line, int col, std::string message);
    bool LexOne(TokenSink& out);
    bool LexDirective(TokenSink& out);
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
    // Null for a stretch.
    SourceManager* sourceManager;
    std::size_t stop = std::string_view::npos;
    StretchResult* stretch = nullptr;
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

// The token list of a whole interface text with its brackets paired (the opening one's `aux`).
// With `threads` above 1 the `#file` sections are lexed on that many threads; the list, the files
// registered and the first error are those of lexing in turn.
bool TokenizeText(std::string_view text, SourceManager& sm, unsigned int firstFileID, std::size_t threads,
                  TokenList& out, LexError& error);

// Empties the list; a large one hands its pages back on `threads` threads first.
void ReleaseTokens(TokenList& list, std::size_t threads);

} // namespace Quorvel
