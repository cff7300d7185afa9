// Read-only views of a built Diff, for rules that walk it without copying sets or maps.
//
//   for (const auto& [oldDecl, newDecl] : diff.ModifiedPairs(ASTKind::CLASS_DECL)) {
//       MemberDiffView members = diff.Members(oldDecl);
//       for (Ptr<Decl> added : members.Added()) { ... }
//       for (const auto& [oldMember, newMember] : members.KeptPairs()) { ... }
//       Ptr<Decl> partner = members.PartnerOf(someOldMember);   // null when not kept
//   }
//
// Order guarantee: every view lists exactly the elements of the copying accessor it stands for,
// in the same (address) order:
//   ModifiedPairs(kind)   the entries of GetModifiedDeclMap whose old declaration has that kind
//   ModifiedPairVisibility(kind)  per entry of ModifiedPairs(kind), IsVisibleOutsideModule of both
//   Members(d).Deleted()   GetDeletedMembers(d)
//   Members(d).Added()     GetAddedMembers(d)
//   Members(d).Kept()      GetModifiedMembers(d)
//   Members(d).KeptPairs() GetModifiedMemberMap(d), as (old member, new member)
//   Members(d).PartnerOf(m) FindNewDecl(m, GetModifiedMemberMap(d))
// For a declaration compared more than once (a deleted extend matched with several added ones)
// the member views hold the unions and, per kept member, its partner of the last comparison.
//
// ModifiedPairsUnchanged(kind)[i] tells, as PairUnchanged bits, what ModifiedPairs(kind)[i] kept
// unchanged, so that a rule which can only fail on a change passes such a pair without reading
// it (reading every pair's nodes costs a cache miss each at 100,000 declarations):
//   INHERITED_TYPES  the same inherited-type entries in the same order: per entry the type node's
//                    text, its semantic type's kind and text (or null on both sides); always set
//                    for declarations that inherit nothing by kind
//   MEMBERS          the same member lists (and enum constructors) position by position: per
//                    member the same kind, key text (mangled-name field), attribute set, const
//                    flag, @Frozen and @Deprecated (deprecated, strict); so no added or deleted
//                    members, and the same order
//   MEMBER_VARIABLES with MEMBERS: every member variable (var_decl) at a position keeps its var
//                    flag, its semantic type (the very type object: the primitive types, which
//                    both instances share), its initializer (none on both sides, or literals of
//                    the same text) and whether it is visible outside the module
//   GENERICS         neither declaration has a generic part (a function's lives in its body)
//   MEMBER_GENERICS  with MEMBERS: no function among the members (and enum constructors) of
//                    either declaration has a generic part
//   MEMBER_SIGNATURES with MEMBERS: no member key repeats on either side, and the members (and
//                    enum constructors) at each position keep their parameters, return and
//                    property types and the bodies of their functions and first accessors
//                    (SameMemberSignature, member_signatures.h), so every check of a kept member
//                    passes on them
//   DECLARATION      the declarations themselves as MEMBERS compares each member (kind, key text,
//                    attribute set, const flag, @Frozen and @Deprecated; SameDeclarationHead), and
//                    the same visibility outside the module on both sides
//   SIGNATURE        top-level functions and variables only: a function's parameters, return type
//                    and body hash as MEMBER_SIGNATURES compares an interface's function; a
//                    variable's var flag, semantic type (the very object, not null) and initial
//                    value as MEMBER_VARIABLES compares them (SameGlobalSignature,
//                    global_signatures.h)
// Import pairs carry no bit.
//
// Views are built once by Diff::Build and point into the Diff: they stay valid and unchanged while
// the Diff lives and is not modified. Edits of the Diff's public containers after Build (hand-made
// diffs) are not seen by them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "quorvel/ast/decl.h"

// An (old, new) pair of declarations or of members (the rules' comparers take a DeclPair,
// rules/decl_pair.h).
using DeclPtrPair = std::pair<Quorvel::Ptr<Quorvel::AST::Decl>, Quorvel::Ptr<Quorvel::AST::Decl>>;

// The bits of ModifiedPairsUnchanged.
namespace PairUnchanged {
inline constexpr std::uint8_t INHERITED_TYPES = 1;
inline constexpr std::uint8_t MEMBERS = 2;
inline constexpr std::uint8_t MEMBER_VARIABLES = 4;
inline constexpr std::uint8_t GENERICS = 8;
inline constexpr std::uint8_t MEMBER_GENERICS = 16;
inline constexpr std::uint8_t MEMBER_SIGNATURES = 32;
inline constexpr std::uint8_t DECLARATION = 64;
inline constexpr std::uint8_t SIGNATURE = 128;
} // namespace PairUnchanged

// Whether the two declarations of a modified pair are visible outside the module
// (Diff::IsVisibleOutsideModule of each), as Build left the visible sets.
struct PairVisibility {
    bool oldVisible = false;
    bool newVisible = false;
};

// The old members of a range of kept pairs.
class KeptMemberRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Quorvel::Ptr<Quorvel::AST::Decl>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        iterator() = default;
        explicit iterator(const DeclPtrPair* pair) : pair(pair) {}
        reference operator*() const { return pair->first; }
        pointer operator->() const { return &pair->first; }
        iterator& operator++()
        {
            ++pair;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++pair;
            return before;
        }
        bool operator==(const iterator&) const = default;

    private:
        const DeclPtrPair* pair = nullptr;
    };

    explicit KeptMemberRange(std::span<const DeclPtrPair> pairs) : pairs(pairs) {}
    iterator begin() const { return iterator(pairs.data()); }
    iterator end() const { return iterator(pairs.data() + pairs.size()); }
    std::size_t size() const { return pairs.size(); }
    bool empty() const { return pairs.empty(); }

private:
    std::span<const DeclPtrPair> pairs;
};

// The member difference of one old declaration. Empty ranges (and Compared() false) for a
// declaration whose members were never compared.
class MemberDiffView {
public:
    MemberDiffView() = default;
    MemberDiffView(std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> deleted,
                   std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> added, std::span<const DeclPtrPair> kept)
        : deleted(deleted), added(added), kept(kept), compared(true)
    {
    }

    // Members of the old declaration whose key the new one's members lack.
    std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> Deleted() const { return deleted; }
    // Members of the new declaration whose key the old one's members lack.
    std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> Added() const { return added; }
    // Old members with a counterpart of the same key.
    KeptMemberRange Kept() const { return KeptMemberRange(kept); }
    // (old member, new member), by old member.
    std::span<const DeclPtrPair> KeptPairs() const { return kept; }
    // The new counterpart of a kept old member, null for any other node (a binary search).
    Quorvel::Ptr<Quorvel::AST::Decl> PartnerOf(Quorvel::Ptr<const Quorvel::AST::Decl> oldMember) const;
    // Whether the members were compared with those of a new declaration (HasMemberDiff).
    bool Compared() const { return compared; }

private:
    std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> deleted;
    std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> added;
    std::span<const DeclPtrPair> kept;
    bool compared = false;
};
