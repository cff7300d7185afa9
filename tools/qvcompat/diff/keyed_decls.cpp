// Key texts and the tables of declarations by key.
#include "tools/qvcompat/diff/keyed_decls.h"

#include <functional>

#include "quorvel/mangle/base_mangler.h"
#include "tools/qvcompat/consts/program_constants.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

// Turns declarations into 64-bit keys and keeps, for each key, the first declaration added.
// KeyTextOf caches the text in mangledName, so once that is filled a later call returns it
// whatever inExtend says. KeyedDecls matches entries by the hash alone and never compares the
// texts. Reset prepares a table for reuse and settles how look-ups search it.
const std::string& KeyTextOf(Decl& decl, bool inExtend)
{
    if (decl.mangledName.empty()) {
        if (inExtend || decl.astKind == ASTKind::EXTEND_DECL) {
            // With an empty identification text the field stays empty, and the next call takes
            // this path again.
            decl.mangledName = decl.exportId;
        } else if (!decl.exportId.empty()) {
            // The identification text is the mangled name without prefix: no second mangling.
            decl.mangledName = Quorvel::MANGLE_DOLLAR_PREFIX + decl.exportId;
        } else {
            decl.mangledName = Quorvel::BaseMangler(Quorvel::MANGLE_DOLLAR_PREFIX).Mangle(decl);
        }
    }
    return decl.mangledName;
}

std::uint64_t KeyOf(Decl& decl, bool inExtend)
{
    return std::hash<std::string>{}(KeyTextOf(decl, inExtend));
}

void KeyedDecls::Reset(std::size_t expected)
{
    entries.clear();
    entries.reserve(expected);
    // 8 expected entries are still scanned, 9 get the index. A scanned table leaves the index as
    // it was, so nothing may read it while indexed is false.
    indexed = expected > LINEAR_LIMIT;
    if (indexed) {
        index.Reset(expected);
    }
}

std::uint32_t KeyedDecls::PositionOf(std::uint64_t key, std::uint32_t hint) const
{
    if (hint < entries.size() && entries[hint].first == key) {
        return hint;
    }
    if (indexed) {
        return index.Find(key);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first == key) {
            return static_cast<std::uint32_t>(i);
        }
    }
    return FlatIndex<std::uint64_t>::NONE;
}

Ptr<Decl> KeyedDecls::Find(std::uint64_t key) const
{
    std::uint32_t position = PositionOf(key);
    return position == FlatIndex<std::uint64_t>::NONE ? nullptr : entries[position].second;
}

Ptr<Decl> KeyedDecls::Add(std::uint64_t key, Ptr<Decl> decl)
{
    auto position = static_cast<std::uint32_t>(entries.size());
    // With 3 entries, a new key gives 3 from the index or NONE from the scan and is appended; a
    // key already held at 1 gives 1, and the declaration there is returned.
    std::uint32_t kept = indexed ? index.Insert(key, position) : PositionOf(key);
    if (kept == position || kept == FlatIndex<std::uint64_t>::NONE) {
        entries.emplace_back(key, decl);
        return decl;
    }
    return entries[kept].second;
}
