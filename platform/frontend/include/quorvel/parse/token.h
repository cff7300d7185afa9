// Tokens of the interface-file reader.
#pragma once

#include <cstdint>
#include <string>

#include "quorvel/basic/position.h"

namespace Quorvel {

enum class TokenKind : std::uint8_t {
    END,
    IDENT,     // identifiers and keywords; `raw` marks a backquoted one
    INTEGER,
    FLOAT,
    STRING,
    RUNE,
    PUNCT,     // operators and punctuation; a `>` is always a token of its own
    DIRECTIVE, // `#file "path"` (text "file", value the path) and `#extra`
};

struct Token {
    TokenKind kind = TokenKind::END;
    // IDENT: the name without backquotes; PUNCT: the operator; literals: the spelling.
    std::string text;
    // STRING and RUNE: the decoded value; DIRECTIVE file: the path.
    std::string value;
    // Position in the file section the token belongs to, and one column after its last byte.
    Position begin;
    Position end;
    // Physical line and column in the interface file itself (file id 0).
    Position phys;
    bool raw = false;
    bool newlineBefore = false;
};

} // namespace Quorvel
