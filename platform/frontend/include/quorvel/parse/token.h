// Tokens of the interface-file reader: small records that point into the interface text, which
// the token list refers to and which must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorvel/basic/position.h"

namespace Quorvel {

enum class TokenKind : std::uint8_t {
    END,
    IDENT, // identifiers and keywords; `raw` marks a backquoted one
    INTEGER,
    FLOAT,
    STRING,
    RUNE,
    PUNCT,     // operators and punctuation; a `>` is always a token of its own
    DIRECTIVE, // `#file "path"` (text "file", value the path) and `#extra`
};

struct Token {
    static constexpr std::uint32_t NO_INDEX = UINT32_MAX;

    // The spelling in the interface text: IDENT the name without backquotes, DIRECTIVE the name
    // after '#', otherwise the whole token.
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    // Position of the first byte in the file section the token belongs to (of a directive: the
    // position it gives its section, see TokenList::Begin).
    std::uint32_t fileID = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
    // Physical line in the interface file itself.
    std::int32_t physLine = 0;
    // STRING, RUNE and DIRECTIVE: index of the token's entry in TokenList::extras. An opening
    // bracket: index of its closing one, or NO_INDEX (set by PairBrackets).
    std::uint32_t aux = NO_INDEX;
    TokenKind kind = TokenKind::END;
    bool raw = false;
    bool newlineBefore = false;
    // A non-raw IDENT that is a keyword, so no name.
    bool reserved = false;

    Position Begin() const { return Position(fileID, line, column); }
    // One column after the last byte (a directive's end is its begin).
    Position End() const
    {
        int spelled = static_cast<int>(length) + (raw ? 2 : 0);
        return Position(fileID, line, kind == TokenKind::DIRECTIVE ? column : column + spelled);
    }
};

// 1.35 million of them for a 5.5 MB interface file: kept at 32 bytes.
static_assert(sizeof(Token) == 32);

// What only literals and directives carry.
struct TokenExtra {
    // STRING and RUNE: the decoded value; DIRECTIVE file: the path.
    std::string value;
    // DIRECTIVE: the column of its '#'.
    std::int32_t physColumn = 0;
};

// Leaves the tokens of `resize` unset (they are copied in right after, on several threads);
// every other way of making a token sets it.
template <typename T>
struct TokenAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TokenAllocator<U>;
    };
    TokenAllocator() = default;
    template <typename U>
    TokenAllocator(const TokenAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U*) noexcept
    {
        static_assert(std::is_trivially_copyable_v<U> && std::is_aggregate_v<U>);
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using TokenVector = std::vector<Token, TokenAllocator<Token>>;

struct TokenList {
    std::string_view text;
    TokenVector tokens;
    std::vector<TokenExtra> extras;
    // The indices of the `#file` directives, in order.
    std::vector<std::uint32_t> sections;

    std::string_view Text(const Token& t) const { return std::string_view(text.data() + t.offset, t.length); }
    const std::string& Value(const Token& t) const { return extras[t.aux].value; }
    // Physical line and column in the interface file itself (file id 0).
    Position Phys(const Token& t) const
    {
        return Position(0, t.physLine, t.kind == TokenKind::DIRECTIVE ? extras[t.aux].physColumn : t.column);
    }
};

} // namespace Quorvel
