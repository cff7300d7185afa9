// The `#file` sections of a large text lexed on several threads. The text is cut before every line
// that begins with `#file`; each stretch is lexed from its cut to the next one, as a lexer in turn
// lexes it there, provided the lexer of the stretch before stops exactly at that cut (a cut inside
// a block comment is overrun). Checked in source order, the stretches give the list of the text
// lexed in turn, or its first error; where they do not fit the text, it is lexed in turn.
#include <exception>

#include "brackets.h"
#include "quorvel/basic/source_manager.h"
#include "quorvel/parse/lexer.h"
#include "reader_threads.h"

namespace Quorvel {

namespace {

struct Stretch {
    StretchStart start;
    std::size_t stop = 0;
    bool ok = false;
    StretchResult result;
    TokenList list;
    std::vector<OpenBracket> open;
    std::vector<LooseClose> loose;
    std::exception_ptr thrown;
    // Where its tokens and extras go in the whole list.
    std::size_t tokenBase = 0;
    std::size_t extraBase = 0;
};

enum class Outcome { LEXED, FAILED, IN_TURN };

// The first stretch that failed, in source order, fails the text; its sections up to there are
// registered as a lexer in turn registers them. IN_TURN when the stretches do not fit the text.
Outcome Check(std::vector<Stretch>& stretches, SourceManager& sm, LexError& error)
{
    std::unordered_set<std::string> taken = TakenSectionPaths(sm);
    std::size_t registered = 0;
    Outcome outcome = Outcome::LEXED;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const Stretch& s = stretches[k];
        if (s.thrown) {
            std::rethrow_exception(s.thrown);
        }
        if (k > 0 && s.result.opened) {
            if (!taken.insert(s.result.path).second) {
                error = LexError{s.result.directive, DuplicateSectionMessage(s.result.path)};
                outcome = Outcome::FAILED;
                break;
            }
            registered = k;
        }
        if (s.result.secondSection) {
            return Outcome::IN_TURN;
        }
        if (!s.ok) {
            error = s.result.error;
            outcome = Outcome::FAILED;
            break;
        }
        if (k + 1 < stretches.size() && s.result.end != s.stop) {
            return Outcome::IN_TURN;
        }
    }
    for (std::size_t k = 1; k <= registered; ++k) {
        sm.AddSource(stretches[k].result.path);
    }
    return outcome;
}

// The stretches' lists into one, their bracket indices made whole-list indices; the brackets
// paired across stretches last.
void Join(std::vector<Stretch>& stretches, std::size_t threads, std::string_view text, TokenList& out)
{
    std::size_t tokens = 0;
    std::size_t extras = 0;
    for (Stretch& s : stretches) {
        s.tokenBase = tokens;
        s.extraBase = extras;
        tokens += s.list.tokens.size();
        extras += s.list.extras.size();
    }
    out.text = text;
    out.tokens.clear();
    out.tokens.resize(tokens);
    out.extras.clear();
    out.extras.resize(extras);
    RunOnThreads(stretches.size(), threads, [&](std::size_t k) {
        Stretch& s = stretches[k];
        Token* to = out.tokens.data() + s.tokenBase;
        const auto tokenBase = static_cast<std::uint32_t>(s.tokenBase);
        const auto extraBase = static_cast<std::uint32_t>(s.extraBase);
        for (const Token& t : s.list.tokens) {
            Token moved = t;
            if (moved.aux != Token::NO_INDEX) {
                moved.aux += moved.kind == TokenKind::PUNCT ? tokenBase : extraBase;
            }
            *to++ = moved;
        }
        std::move(s.list.extras.begin(), s.list.extras.end(),
                  out.extras.begin() + static_cast<std::ptrdiff_t>(s.extraBase));
        // Freed here, on several threads.
        TokenVector().swap(s.list.tokens);
        std::vector<TokenExtra>().swap(s.list.extras);
    });
    std::vector<OpenBracket> open;
    for (const Stretch& s : stretches) {
        const auto base = static_cast<std::uint32_t>(s.tokenBase);
        for (const LooseClose& close : s.loose) {
            CloseBracket(out.tokens, open, base + close.index, close.wants);
        }
        for (const OpenBracket& bracket : s.open) {
            open.push_back(OpenBracket{base + bracket.index, bracket.bracket});
        }
    }
}

Outcome TokenizeApart(std::string_view text, SourceManager& sm, unsigned int firstFileID, std::size_t threads,
                      const std::vector<SectionCut>& cuts, TokenList& out, LexError& error)
{
    std::vector<Stretch> stretches(cuts.size() + 1);
    stretches[0].start = StretchStart{0, 1, firstFileID};
    // The first stretch holds no section: a `#file` in it means the cuts missed one.
    stretches[0].result.opened = true;
    const auto firstSectionID = static_cast<unsigned int>(sm.GetNumberOfFiles());
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        stretches[k + 1].start = StretchStart{cuts[k].lineStart, cuts[k].line,
                                              firstSectionID + static_cast<unsigned int>(k)};
        stretches[k].stop = cuts[k].hash;
    }
    stretches.back().stop = text.size();
    RunOnThreads(stretches.size(), threads, [&](std::size_t k) {
        Stretch& s = stretches[k];
        try {
            Lexer lexer(text, s.start);
            s.ok = lexer.TokenizeStretch(s.stop, s.list, s.result);
            if (s.ok) {
                PairBrackets(s.list.tokens, text.data(), s.open, &s.loose);
            }
        } catch (...) {
            s.thrown = std::current_exception();
        }
    });
    const Outcome outcome = Check(stretches, sm, error);
    if (outcome == Outcome::LEXED) {
        Join(stretches, threads, text, out);
    }
    return outcome;
}

} // namespace

bool TokenizeText(std::string_view text, SourceManager& sm, unsigned int firstFileID, std::size_t threads,
                  TokenList& out, LexError& error)
{
    if (threads > 1 && text.size() < Token::NO_INDEX) {
        const std::vector<SectionCut> cuts = Lexer::SectionCuts(text);
        if (!cuts.empty()) {
            switch (TokenizeApart(text, sm, firstFileID, threads, cuts, out, error)) {
                case Outcome::LEXED: return true;
                case Outcome::FAILED: return false;
                case Outcome::IN_TURN: break;
            }
        }
    }
    Lexer lexer(text, sm, firstFileID);
    if (!lexer.Tokenize(out, error)) {
        return false;
    }
    std::vector<OpenBracket> open;
    PairBrackets(out.tokens, text.data(), open, nullptr);
    return true;
}

} // namespace Quorvel
