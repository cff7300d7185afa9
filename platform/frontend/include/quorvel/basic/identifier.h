// Identifiers: a plain text (Identifier) and one read from source with its place and raw flag.
#pragma once

#include <ostream>
#include <string>

#include "quorvel/basic/position.h"

namespace Quorvel {

class Identifier {
public:
    Identifier() = default;
    Identifier(std::string text) : value(std::move(text)) {}
    Identifier& operator=(const std::string& text)
    {
        value = text;
        return *this;
    }
    const std::string& Val() const { return value; }
    bool Empty() const { return value.empty(); }
    friend bool operator==(const Identifier& a, const Identifier& b) { return a.value == b.value; }
    friend std::ostream& operator<<(std::ostream& out, const Identifier& id) { return out << id.value; }

private:
    std::string value;
};

// An identifier as written: a raw one was written in backquotes.
class SrcIdentifier : public Identifier {
public:
    SrcIdentifier() = default;
    SrcIdentifier(std::string text, Position b, Position e, bool raw)
        : Identifier(std::move(text)), begin(b), end(e), isRaw(raw)
    {
    }
    using Identifier::operator=;

    // The text, wrapped in backquotes when the identifier is raw.
    std::string GetRawText() const { return isRaw ? "`" + Val() + "`" : Val(); }

    Position begin;
    Position end;
    bool isRaw = false;
};

} // namespace Quorvel
