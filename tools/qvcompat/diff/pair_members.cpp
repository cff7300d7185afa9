// Collecting the members of declarations into tables by key.
#include "tools/qvcompat/diff/pair_members.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/diff/body_hash.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

namespace {

// The size CollectMembers resets the table of `decl` for.
std::size_t ExpectedOf(const Decl& decl, std::size_t memberCount)
{
    if (decl.astKind != ASTKind::ENUM_DECL) {
        return memberCount;
    }
    return memberCount + dynamic_cast<const EnumDecl&>(decl).constructors.size();
}

} // namespace

void CollectMembers(Decl& decl, KeyedDecls& keys, std::vector<Ptr<Decl>>& members)
{
    bool inExtend = decl.astKind == ASTKind::EXTEND_DECL;
    // The scratch list keeps its capacity from pair to pair.
    members.clear();
    for (const auto& member : MemberDecls(decl)) {
        members.emplace_back(member.get());
    }
    keys.Reset(ExpectedOf(decl, members.size()));
    for (const auto& member : members) {
        if (keys.Add(KeyOf(*member, inExtend), member) == member) {
            HashConstOrFrozenDecl(*member);
        }
    }
    if (decl.astKind == ASTKind::ENUM_DECL) {
        for (const auto& ctor : dynamic_cast<const EnumDecl&>(decl).constructors) {
            keys.Add(KeyOf(*ctor, false), ctor.get());
        }
    }
}

void SideMembers::Collect(std::span<const Ptr<Decl>> decls) noexcept
{
    try {
        // Room for every member of every declaration: the tables are written in place.
        ranges.resize(decls.size());
        std::size_t tableSize = 0;
        std::size_t listSize = 0;
        for (std::size_t i = 0; i < decls.size(); ++i) {
            const std::size_t memberCount = MemberDecls(*decls[i]).size();
            const std::size_t expected = ExpectedOf(*decls[i], memberCount);
            ranges[i] = {static_cast<std::uint32_t>(tableSize), 0, static_cast<std::uint32_t>(listSize), 0,
                         static_cast<std::uint32_t>(expected)};
            tableSize += expected;
            listSize += memberCount;
        }
        tables.resize(tableSize);
        lists.resize(listSize);
        KeyedDecls keys;
        std::vector<Ptr<Decl>> members;
        for (std::size_t i = 0; i < decls.size(); ++i) {
            CollectMembers(*decls[i], keys, members);
            Ranges& range = ranges[i];
            if (keys.entries.size() > range.expected || members.size() > range.expected) {
                throw std::logic_error("a member list changed while its members were collected");
            }
            std::copy(keys.entries.begin(), keys.entries.end(), tables.begin() + range.tableBegin);
            std::copy(members.begin(), members.end(), lists.begin() + range.listBegin);
            range.tableEnd = range.tableBegin + static_cast<std::uint32_t>(keys.entries.size());
            range.listEnd = range.listBegin + static_cast<std::uint32_t>(members.size());
            collected.store(i + 1, std::memory_order_release);
        }
    } catch (...) {
        error = std::current_exception();
    }
    stopped.store(true, std::memory_order_release);
}

bool SideMembers::WaitFor(std::size_t i) const
{
    while (collected.load(std::memory_order_acquire) <= i) {
        if (stopped.load(std::memory_order_acquire)) {
            return collected.load(std::memory_order_acquire) > i;
        }
        std::this_thread::yield();
    }
    return true;
}

void SideMembers::Load(std::size_t i, KeyedDecls& keys, std::vector<Ptr<Decl>>& members) const
{
    const Ranges& range = ranges[i];
    members.assign(lists.begin() + range.listBegin, lists.begin() + range.listEnd);
    keys.Reset(range.expected);
    for (std::uint32_t k = range.tableBegin; k < range.tableEnd; ++k) {
        keys.Add(tables[k].first, tables[k].second);
    }
}
