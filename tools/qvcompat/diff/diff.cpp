// Diff::Build: collecting the declarations of both packages by key, pairing them, comparing
// members and imports, and matching extends of the same extended type.
#include "tools/qvcompat/diff/diff.h"

#include <functional>

#include "quorvel/mangle/base_mangler.h"
#include "quorvel/sema/walker.h"
#include "tools/qvcompat/ast/ast_queries.h"
#include "tools/qvcompat/consts/program_constants.h"
#include "tools/qvcompat/diff/body_hash.h"

using Quorvel::Ptr;
using namespace Quorvel::AST;

const std::string& KeyTextOf(Decl& decl, bool inExtend)
{
    if (decl.mangledName.empty()) {
        if (inExtend || decl.astKind == ASTKind::EXTEND_DECL) {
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

namespace {

std::uint64_t KeyOf(Decl& decl, bool inExtend)
{
    return std::hash<std::string>{}(KeyTextOf(decl, inExtend));
}

// Gives PRIVATE to the constructor parameters that declare a PRIVATE member variable.
void FixUpConstructorParams(Decl& decl)
{
    if (decl.astKind != ASTKind::CLASS_DECL && decl.astKind != ASTKind::STRUCT_DECL) {
        return;
    }
    std::vector<Ptr<Decl>> members = decl.GetMemberDeclPtrs();
    std::vector<const VarDecl*> memberVars;
    std::vector<FuncParam*> params;
    for (const auto& member : members) {
        if (member->astKind == ASTKind::VAR_DECL) {
            const auto* var = dynamic_cast<const VarDecl*>(member.get());
            if (var != nullptr && var->isMemberParam) {
                memberVars.push_back(var);
            }
        }
    }
    for (const auto& member : members) {
        if (member->astKind != ASTKind::FUNC_DECL || !member->TestAttr(Attribute::CONSTRUCTOR)) {
            continue;
        }
        auto* func = dynamic_cast<FuncDecl*>(member.get());
        if (func == nullptr || !func->funcBody || func->funcBody->paramLists.empty()) {
            continue;
        }
        for (const auto& param : func->funcBody->paramLists.front()->params) {
            if (param->isMemberParam) {
                params.push_back(param.get());
            }
        }
    }
    for (FuncParam* param : params) {
        for (const VarDecl* var : memberVars) {
            if (param->identifier.Val() == var->identifier.Val() && var->TestAttr(Attribute::PRIVATE)) {
                param->EnableAttr(Attribute::PRIVATE);
            }
        }
    }
}

// The member list an extend owns, for moving members between extends.
std::vector<Quorvel::OwnedPtr<Decl>>& OwnMembers(Decl& extend)
{
    return dynamic_cast<ExtendDecl&>(extend).members;
}

} // namespace

void Diff::Build()
{
    KeyMap oldKeys;
    KeyMap newKeys;
    // Room for every top-level declaration and a few members each: spares re-hashing big sets.
    auto reserveVisible = [](const Quorvel::AST::Package& package, std::unordered_set<Ptr<Decl>>& visible) {
        std::size_t count = 0;
        for (const auto& file : package.files) {
            count += file->decls.size() + file->extraDecls.size();
        }
        visible.reserve(visible.size() + count * 3);
    };
    reserveVisible(*oldPackage, oldVisibleDecls);
    reserveVisible(*newPackage, newVisibleDecls);
    for (const auto& file : oldPackage->files) {
        CollectFileDecls(file.get(), oldKeys, true);
    }
    for (const auto& file : newPackage->files) {
        CollectFileDecls(file.get(), newKeys, false);
    }
    for (const auto& [key, oldDecl] : oldKeys) {
        auto found = newKeys.find(key);
        if (found == newKeys.end() || found->second->astKind != oldDecl->astKind) {
            deletedDecls.insert(oldDecl);
        }
    }
    for (const auto& [key, newDecl] : newKeys) {
        auto found = oldKeys.find(key);
        if (found != oldKeys.end() && found->second->astKind == newDecl->astKind) {
            modifiedDecls[found->second] = newDecl;
            CompareMembers(found->second, newDecl);
        } else {
            addedDecls.insert(newDecl);
        }
    }
    CompareImports();
    for (const auto& entry : modifiedDecls) {
        modifiedDeclKeys.insert(entry.first);
    }
    MatchExtends();
}

void Diff::StampOldTag(Decl& decl) const
{
    int tag = oldPackageTag;
    WalkerT<Node>(Ptr<Node>(&decl), [tag](Ptr<Node> node) {
        node->tag = tag;
        return VisitAction::WALK_CHILDREN;
    }).Walk();
}

void Diff::CollectFileDecls(Ptr<const File> file, KeyMap& keys, bool oldSide)
{
    const File& f = *file;
    for (const auto& entry : f.decls) {
        Decl& decl = *entry;
        FixUpConstructorParams(decl);
        HandleDeclVisibility(decl);
        CollectDecl(&decl, keys);
        if (oldSide) {
            StampOldTag(decl);
        }
    }
    for (const auto& entry : f.extraDecls) {
        Decl& decl = *entry;
        HandleDeclVisibility(decl);
        CollectDecl(&decl, keys);
        if (oldSide) {
            StampOldTag(decl);
        }
    }
}

void Diff::CollectDecl(Ptr<Decl> decl, KeyMap& keys)
{
    std::uint64_t key = KeyOf(*decl, false);
    auto found = keys.find(key);
    if (found == keys.end()) {
        HashConstOrFrozenDecl(*decl);
        keys.emplace(key, decl);
        return;
    }
    if (decl->astKind != ASTKind::EXTEND_DECL) {
        return;
    }
    // A later extend of the same key gives its members to the first one.
    auto& from = OwnMembers(*decl);
    auto& to = OwnMembers(*found->second);
    for (auto& member : from) {
        to.push_back(std::move(member));
    }
    from.clear();
}

Diff::KeyMap Diff::CollectMemberDecls(Ptr<Decl> decl)
{
    KeyMap keys;
    bool inExtend = decl->astKind == ASTKind::EXTEND_DECL;
    for (const auto& member : decl->GetMemberDeclPtrs()) {
        std::uint64_t key = KeyOf(*member, inExtend);
        if (keys.count(key) == 0) {
            HashConstOrFrozenDecl(*member);
            keys.emplace(key, member);
        }
    }
    if (decl->astKind == ASTKind::ENUM_DECL) {
        for (const auto& ctor : dynamic_cast<EnumDecl&>(*decl).constructors) {
            std::uint64_t key = KeyOf(*ctor, false);
            keys.emplace(key, ctor.get());
        }
    }
    return keys;
}

void Diff::CompareMembers(Ptr<Decl> oldDecl, Ptr<Decl> newDecl)
{
    KeyMap oldMembers = CollectMemberDecls(oldDecl);
    KeyMap newMembers = CollectMemberDecls(newDecl);
    MemberDiff& diff = memberDiffs[oldDecl];
    for (const auto& [key, member] : oldMembers) {
        if (newMembers.count(key) == 0) {
            diff.deletedMembers.insert(member);
        }
    }
    for (const auto& [key, member] : newMembers) {
        auto found = oldMembers.find(key);
        if (found != oldMembers.end()) {
            diff.modifiedMembers[found->second] = member;
            diff.modifiedMemberKeys.insert(found->second);
        } else {
            diff.addedMembers.insert(member);
        }
    }
}

namespace {

// Import text to the first import spec with that text, over every file of the package.
std::unordered_map<std::string, Ptr<Decl>> ImportTexts(const Package& package)
{
    std::unordered_map<std::string, Ptr<Decl>> texts;
    for (const auto& file : package.files) {
        for (const auto& entry : file->imports) {
            const ImportSpec& spec = *entry;
            std::string text;
            for (const auto& component : spec.content.prefixPaths) {
                text += component + "/";
            }
            text += spec.identifier.Val();
            texts.emplace(text, entry.get());
        }
    }
    return texts;
}

} // namespace

void Diff::CompareImports()
{
    auto oldTexts = ImportTexts(*oldPackage);
    auto newTexts = ImportTexts(*newPackage);
    for (const auto& [text, spec] : oldTexts) {
        if (newTexts.count(text) == 0) {
            deletedDecls.insert(spec);
        }
    }
    for (const auto& [text, spec] : newTexts) {
        auto found = oldTexts.find(text);
        if (found != oldTexts.end()) {
            modifiedDecls[found->second] = spec;
        } else {
            addedDecls.insert(spec);
        }
    }
}

void Diff::MatchExtends()
{
    DeclSet deleted = deletedDecls;
    for (const auto& oldDecl : deleted) {
        if (oldDecl->astKind != ASTKind::EXTEND_DECL) {
            continue;
        }
        DeclSet added = addedDecls;
        for (const auto& newDecl : added) {
            if (IsSameExtendedType(oldDecl, newDecl)) {
                CompareMembers(oldDecl, newDecl);
            }
        }
    }
}
