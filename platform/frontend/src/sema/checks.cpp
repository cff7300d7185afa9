// Checks that reject a package the later readers could not handle: cyclic aliases, cyclic
// inheritance, and protected members in extends of types that are not classes.
#include <cstdint>
#include <vector>

#include "analyser.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

// The alias declarations a type node names, directly or inside its arguments and parts.
void AliasesIn(Node& n, std::vector<TypeAliasDecl*>& out)
{
    if (auto* alias = NodeAs<TypeAliasDecl>(n.GetTarget().get())) {
        out.push_back(alias);
    }
    n.ForEachChild([&](const char*, int, Node& child) { AliasesIn(child, out); });
}

enum class Mark : unsigned char { NONE, ACTIVE, DONE };

// The marks of the search: a flat table from declaration to mark (linear probing, at most half
// full), one block for all marks, so a look-up is mostly one cache line.
class Marks {
public:
    explicit Marks(std::size_t expected)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        slots.resize(capacity);
    }

    // The mark of `d`, NONE the first time.
    Mark& operator[](Decl* d)
    {
        for (std::size_t i = Home(d);; i = (i + 1) & (slots.size() - 1)) {
            Slot& s = slots[i];
            if (s.decl == d) {
                return s.mark;
            }
            if (s.decl == nullptr) {
                if ((count + 1) * 2 > slots.size()) {
                    Grow();
                    return (*this)[d];
                }
                ++count;
                s.decl = d;
                return s.mark;
            }
        }
    }

private:
    struct Slot {
        Decl* decl = nullptr;
        Mark mark = Mark::NONE;
    };
    std::size_t Home(const Decl* d) const
    {
        auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(d)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> 32) & (slots.size() - 1);
    }
    void Grow()
    {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& s : old) {
            if (s.decl != nullptr) {
                std::size_t i = Home(s.decl);
                while (slots[i].decl != nullptr) {
                    i = (i + 1) & (slots.size() - 1);
                }
                slots[i] = s;
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t count = 0;
};

// Depth-first search for a cycle through `edges`; reports each declaration on a cycle once and
// calls done(d) for each declaration it leaves, so each after those its edges reach.
template <typename Edges, typename Report, typename Done>
void FindCycles(const std::vector<Decl*>& roots, Edges edges, Report report, Done done)
{
    // Every root gets a mark; edges mostly lead to roots.
    Marks marks(roots.size());
    // An explicit stack: a crafted chain of declarations must not exhaust the call stack.
    std::vector<std::pair<Decl*, std::vector<Decl*>>> stack;
    for (Decl* root : roots) {
        Mark& rootMark = marks[root];
        if (rootMark != Mark::NONE) {
            continue;
        }
        rootMark = Mark::ACTIVE;
        stack.emplace_back(root, edges(*root));
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next.empty()) {
                marks[node] = Mark::DONE;
                done(*node);
                stack.pop_back();
                continue;
            }
            Decl* to = next.back();
            next.pop_back();
            Mark& m = marks[to];
            if (m == Mark::ACTIVE) {
                report(*to);
            } else if (m == Mark::NONE) {
                m = Mark::ACTIVE;
                stack.emplace_back(to, edges(*to));
            }
        }
    }
}

} // namespace

void Analyser::CheckCycles()
{
    std::vector<Decl*> aliases;
    std::vector<Decl*> types;
    ForEachTopLevel([&](File&, Decl& d) {
        if (d.astKind == ASTKind::TYPE_ALIAS_DECL) {
            aliases.push_back(&d);
        } else if (DeclAs<InheritableDecl>(&d) != nullptr && d.astKind != ASTKind::EXTEND_DECL) {
            types.push_back(&d);
        }
    });
    auto aliasEdges = [](Decl& d) {
        std::vector<Decl*> out;
        auto* a = DeclAs<TypeAliasDecl>(&d);
        if (a != nullptr && a->type) {
            std::vector<TypeAliasDecl*> found;
            AliasesIn(*a->type, found);
            out.assign(found.begin(), found.end());
        }
        return out;
    };
    bool aliasCycle = false;
    FindCycles(
        aliases, aliasEdges,
        [&](Decl& d) {
            aliasCycle = true;
            Error(d, "type alias '" + d.identifier.GetRawText() + "' refers to itself");
        },
        [&](Decl& d) { aliasesInOrder.push_back(&d); });
    if (aliasCycle) {
        // Inheritance is followed through aliases below.
        return;
    }
    auto superEdges = [&](Decl& d) {
        std::vector<Decl*> out;
        auto add = [&](const std::vector<OwnedPtr<Type>>& list) {
            for (const auto& t : list) {
                if (t) {
                    if (Decl* s = NominalBehind(NodeAs<Decl>(t->GetTarget().get()))) {
                        out.push_back(s);
                    }
                }
            }
        };
        if (auto* inh = DeclAs<InheritableDecl>(&d)) {
            add(inh->inheritedTypes);
        }
        for (ExtendDecl* e : ExtendsOf(d)) {
            add(e->inheritedTypes);
        }
        return out;
    };
    FindCycles(
        types, superEdges, [&](Decl& d) { Error(d, "'" + d.identifier.GetRawText() + "' inherits from itself"); },
        [](Decl&) {});
}

void Analyser::CheckExtendMembers()
{
    ForEachTopLevel([&](File&, Decl& d) {
        auto* e = DeclAs<ExtendDecl>(&d);
        if (e == nullptr) {
            return;
        }
        Decl* target = e->extendedType ? NominalBehind(NodeAs<Decl>(e->extendedType->GetTarget().get())) : nullptr;
        if (target != nullptr && target->astKind == ASTKind::CLASS_DECL) {
            return;
        }
        for (const auto& m : e->members) {
            if (m && m->TestAttr(Attribute::PROTECTED)) {
                Error(*m, "a member of an extend of a type that is not a class cannot be protected");
            }
        }
    });
}

} // namespace Quorvel::Sema
