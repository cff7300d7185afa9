// The `#file` sections of a large text lexed on several threads. The text is cut before every line
// that begins with `#file`; each stretch is lexed from its cut to the next one, as a lexer in turn
// lexes it there, provided the lexer of the stretch before stops exactly at that cut (a cut inside
// a block comment is overrun). Checked in source order, the stretches give the list of the text
// lexed in turn, or its first error; where they do not fit the text, it is lexed in turn. The
// stretches are lexed twice: counting, then into their places in the list.
#include <algorithm>
#include <cstdint>
#include <exception>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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
    std::exception_ptr thrown;
    // Counted by the first lexing.
    std::size_t tokens = 0;
    std::size_t extras = 0;
    std::size_t sections = 0;
    // Where they go in the whole list.
    std::size_t tokenBase = 0;
    std::size_t extraBase = 0;
    std::size_t sectionBase = 0;
    // The second lexing did not give what the first counted.
    bool differs = false;
    std::vector<OpenBracket> open;
    std::vector<LooseClose> loose;
};

enum class Outcome { LEXED, FAILED, IN_TURN };

// The first stretch that failed, in source order, fails the text. IN_TURN when the stretches do not
// fit the text. `sectionsMade`: the stretches whose sections a lexer in turn registers.
Outcome Check(const std::vector<Stretch>& stretches, const SourceManager& sm, LexError& error,
              std::size_t& sectionsMade)
{
    std::unordered_set<std::string> taken = TakenSectionPaths(sm);
    sectionsMade = 0;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        const Stretch& s = stretches[k];
        if (s.thrown) {
            std::rethrow_exception(s.thrown);
        }
        if (k > 0 && s.result.opened) {
            if (!taken.insert(s.result.path).second) {
                error = LexError{s.result.directive, DuplicateSectionMessage(s.result.path)};
                return Outcome::FAILED;
            }
            sectionsMade = k;
        }
        if (s.result.secondSection) {
            return Outcome::IN_TURN;
        }
        if (!s.ok) {
            error = s.result.error;
            return Outcome::FAILED;
        }
        if (k + 1 < stretches.size() && s.result.end != s.stop) {
            return Outcome::IN_TURN;
        }
    }
    return Outcome::LEXED;
}

void Register(const std::vector<Stretch>& stretches, std::size_t sectionsMade, SourceManager& sm)
{
    for (std::size_t k = 1; k <= sectionsMade; ++k) {
        sm.AddSource(stretches[k].result.path);
    }
}

// The list sized from the counts, then every stretch lexed again into its place and its brackets
// paired; the brackets paired across stretches last. False when a stretch lexed differently.
bool Fill(std::vector<Stretch>& stretches, std::size_t threads, std::string_view text, TokenList& out)
{
    std::size_t tokens = 0;
    std::size_t extras = 0;
    std::size_t sections = 0;
    for (Stretch& s : stretches) {
        s.tokenBase = tokens;
        s.extraBase = extras;
        s.sectionBase = sections;
        tokens += s.tokens;
        extras += s.extras;
        sections += s.sections;
    }
    out.text = text;
    out.tokens.clear();
    out.tokens.resize(tokens);
    out.extras.clear();
    out.extras.resize(extras);
    out.sections.clear();
    out.sections.resize(sections);
    ForEachOnThreads(stretches.size(), threads, [&](std::size_t k) {
        Stretch& s = stretches[k];
        try {
            Lexer lexer(text, s.start);
            StretchResult again;
            again.opened = k == 0;
            TokenSink sink(out, s.tokenBase, s.tokens, s.extraBase, s.sectionBase);
            s.differs = !lexer.TokenizeStretch(s.stop, sink, again) || sink.Overflowed() || sink.Tokens() != s.tokens ||
                sink.Extras() != s.extras || sink.Sections() != s.sections;
            if (!s.differs) {
                PairBrackets(out.tokens.data(), s.tokenBase, s.tokenBase + s.tokens, text.data(), s.open, &s.loose);
            }
        } catch (...) {
            s.thrown = std::current_exception();
        }
    });
    std::vector<OpenBracket> open;
    for (const Stretch& s : stretches) {
        if (s.thrown) {
            std::rethrow_exception(s.thrown);
        }
        if (s.differs) {
            return false;
        }
        for (const LooseClose& close : s.loose) {
            CloseBracket(out.tokens.data(), open, close.index, close.wants);
        }
        open.insert(open.end(), s.open.begin(), s.open.end());
    }
    return true;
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
    // Counted first, so that the second lexing writes every token once, in its place.
    ForEachOnThreads(stretches.size(), threads, [&](std::size_t k) {
        Stretch& s = stretches[k];
        try {
            Lexer lexer(text, s.start);
            TokenSink counter;
            s.ok = lexer.TokenizeStretch(s.stop, counter, s.result);
            s.tokens = counter.Tokens();
            s.extras = counter.Extras();
            s.sections = counter.Sections();
        } catch (...) {
            s.thrown = std::current_exception();
        }
    });
    std::size_t sectionsMade = 0;
    const Outcome outcome = Check(stretches, sm, error, sectionsMade);
    if (outcome == Outcome::IN_TURN || (outcome == Outcome::LEXED && !Fill(stretches, threads, text, out))) {
        return Outcome::IN_TURN;
    }
    Register(stretches, sectionsMade, sm);
    return outcome;
}

// The cuts of the whole text, its shares scanned on `threads` threads.
std::vector<SectionCut> FindCuts(std::string_view text, std::size_t threads)
{
    struct Share {
        std::vector<SectionCut> cuts;
        std::size_t newlines = 0;
    };
    std::vector<Share> shares(threads);
    const std::size_t step = text.size() / threads + 1;
    ForEachOnThreads(threads, threads, [&](std::size_t k) {
        const std::size_t from = std::min(text.size(), k * step);
        const std::size_t to = std::min(text.size(), from + step);
        shares[k].cuts = Lexer::SectionCuts(text, from, to, shares[k].newlines);
    });
    std::vector<SectionCut> cuts;
    std::size_t linesBefore = 0;
    for (const Share& share : shares) {
        for (SectionCut cut : share.cuts) {
            cut.line += static_cast<int>(linesBefore);
            cuts.push_back(cut);
        }
        linesBefore += share.newlines;
    }
    return cuts;
}

// Below this many bytes of tokens one thread frees them.
constexpr std::size_t RELEASE_APART_FROM = std::size_t{8} << 20;

} // namespace

void ReleaseTokens(TokenList& list, std::size_t threads)
{
#if defined(__linux__)
    const std::size_t bytes = list.tokens.size() * sizeof(Token);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (threads > 1 && bytes >= RELEASE_APART_FROM && page > 0) {
        // The whole pages inside the block, in one share a thread; its bytes are not read again.
        const auto begin = reinterpret_cast<std::uintptr_t>(list.tokens.data());
        const std::uintptr_t first = (begin + page - 1) / page * page;
        const std::uintptr_t last = (begin + bytes) / page * page;
        const std::size_t pages = (last - first) / page;
        const std::size_t share = (pages + threads - 1) / threads;
        ForEachOnThreads(threads, threads, [&](std::size_t k) {
            const std::size_t from = std::min(pages, k * share);
            const std::size_t to = std::min(pages, from + share);
            if (to > from) {
                madvise(reinterpret_cast<void*>(first + from * page), (to - from) * page, MADV_DONTNEED);
            }
        });
    }
#else
    (void)threads;
#endif
    TokenVector().swap(list.tokens);
    std::vector<TokenExtra>().swap(list.extras);
    std::vector<std::uint32_t>().swap(list.sections);
}

bool TokenizeText(std::string_view text, SourceManager& sm, unsigned int firstFileID, std::size_t threads,
                  TokenList& out, LexError& error)
{
    if (threads > 1 && text.size() < Token::NO_INDEX) {
        const std::vector<SectionCut> cuts = FindCuts(text, threads);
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
    PairBrackets(out.tokens.data(), 0, out.tokens.size(), text.data(), open, nullptr);
    return true;
}

} // namespace Quorvel
