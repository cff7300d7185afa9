// The `#file` sections of a large text read on several threads. A section's reading depends only
// on its tokens (a reader at a section's directive is in the state a reader in turn is in there),
// so readers started at every directive give the sections a reader in turn gives, provided each
// one ends where the next begins. Each section's nodes come from its own part of the arena, the
// parts laid out in source order, so node addresses still increase in source order.
#include <algorithm>
#include <exception>

#include "parser_impl.h"
#include "quorvel/basic/node_arena.h"
#include "reader_threads.h"

namespace Quorvel {

using namespace AST;

namespace {

// Arena bytes of a part besides those per token.
constexpr std::size_t PART_SLACK = std::size_t{4} << 10;

struct SectionRead {
    OwnedPtr<File> file;
    // The index of the token after the section.
    std::size_t end = 0;
    // The section needed more than its part of the arena.
    bool partFull = false;
    std::exception_ptr error;
};

} // namespace

bool ParserImpl::ParseSectionsApart(Package& pkg)
{
    NodeArena* arena = NodeArena::Current();
    if (arena == nullptr || tokens.size() - pos < options.sectionsApartFrom) {
        return false;
    }
    const auto from = std::lower_bound(list.sections.begin(), list.sections.end(), pos);
    const std::vector<std::size_t> starts(from, list.sections.end());
    const std::size_t threads = std::min(ReaderThreads(options), starts.size());
    if (threads < 2 || starts.empty() || starts.front() != pos) {
        return false;
    }
    const std::size_t count = starts.size();
    // The end of the last section is the END token.
    std::vector<std::size_t> sizes(count);
    std::size_t total = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t next = k + 1 < count ? starts[k + 1] : tokens.size() - 1;
        const std::size_t sectionTokens = next - starts[k];
        if (options.sectionBytesPerToken != 0 &&
            sectionTokens > (arena->GetCapacity() - PART_SLACK) / options.sectionBytesPerToken) {
            return false;
        }
        sizes[k] = sectionTokens * options.sectionBytesPerToken + PART_SLACK;
        total += sizes[k] + NodeArena::MAX_ALIGNMENT;
        if (total > arena->GetCapacity() - arena->GetUsed()) {
            return false;
        }
    }
    std::vector<NodeArena> parts;
    parts.reserve(count);
    for (std::size_t size : sizes) {
        parts.push_back(arena->Part(size));
    }

    std::vector<SectionRead> reads(count);
    ForEachOnThreads(count, threads, [&](std::size_t k) {
        NodeArena::Scope scope(parts[k]);
        try {
            ParserImpl reader(*this, starts[k]);
            reads[k].file = reader.ParseSection(pkg);
            reads[k].end = reader.pos;
        } catch (const ArenaExhausted&) {
            reads[k].partFull = true;
        } catch (...) {
            reads[k].error = std::current_exception();
        }
    });

    // In source order: the first section that failed fails the text, as in turn.
    for (std::size_t k = 0; k < count; ++k) {
        if (reads[k].partFull) {
            return false;
        }
        if (reads[k].error) {
            std::rethrow_exception(reads[k].error);
        }
        const std::size_t expectedEnd = k + 1 < count ? starts[k + 1] : tokens.size() - 1;
        if (reads[k].end != expectedEnd) {
            return false;
        }
    }
    for (SectionRead& read : reads) {
        pkg.files.push_back(std::move(read.file));
    }
    pos = tokens.size() - 1;
    return true;
}

} // namespace Quorvel
