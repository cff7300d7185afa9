// Two interface texts loaded through PackageLoaders and diffed, for the diff and visibility tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/tools/qvcompat/diff_pairs.h"
#include "tests/tools/qvcompat/temp_dir.h"
#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/load/package_loader.h"

namespace QvCompatTest {

// Callers must check `loaded` first: `diff` is null when either side failed to load, and Visible
// dereferences it.
class LoadedPair {
public:
    // `dependencies` are further interface files (name, text) in the import path of both loads.
    LoadedPair(const std::string& oldText, const std::string& newText,
        const std::vector<std::pair<std::string, std::string>>& dependencies = {})
    {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a loader reads it.
        std::ofstream(dir.path / "old.qvo") << oldText;
        std::ofstream(dir.path / "new.qvo") << newText;
        for (const auto& [name, text] : dependencies) {
            std::ofstream(dir.path / name) << text;
        }
        // The directory is its own import path, which is how a dependency such as q.qvo is found.
        oldLoader.Init((dir.path / "old.qvo").string(), "", {}, {dir.path.string()});
        loaded = oldLoader.Load();
        newLoader.Init((dir.path / "new.qvo").string(), "", {}, {dir.path.string()});
        // Load() stands on the left of && so that the new side is loaded even when the old one
        // failed.
        loaded = newLoader.Load() && loaded;
        if (loaded) {
            diff = std::make_unique<Diff>(oldLoader.GetPackage(), newLoader.GetPackage(), oldLoader.GetTypeManager(),
                newLoader.GetTypeManager(), oldLoader.GetPackage()->tag);
            diff->Build();
        }
    }
    explicit LoadedPair(const TextPair& texts) : LoadedPair(texts.oldText, texts.newText, texts.dependencies) {}
    ~LoadedPair()
    {
        // The diff was built from the loaders' packages and type managers, so it must go before
        // they are released. Left to the member destructors, it would be destroyed only after both
        // Release calls.
        diff.reset();
        newLoader.Release();
        oldLoader.Release();
    }

    // The top-level declaration of a side by its raw name (the first in file order), else null.
    Quorvel::Ptr<Quorvel::AST::Decl> Find(bool oldSide, const std::string& name)
    {
        auto package = oldSide ? oldLoader.GetPackage() : newLoader.GetPackage();
        for (const auto& file : package->files) {
            // Each file's `decls` are searched before its `extraDecls`, and the first match is
            // returned.
            for (const auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& decl : *list) {
                    if (decl->identifier.GetRawText() == name) {
                        return decl.get();
                    }
                }
            }
        }
        return nullptr;
    }

    // One line per declaration, sorted: DescribeDecl.
    static std::string Lines(const DeclSet& decls)
    {
        std::vector<std::string> lines;
        for (const auto& decl : decls) {
            lines.push_back(DescribeDecl(decl));
        }
        // Sorting makes the text independent of the set's iteration order. Declarations with equal
        // descriptions keep one line each.
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const auto& line : lines) {
            text += line + "\n";
        }
        return text;
    }
    // Drops the mapped values, so the keys of a map can be passed to Lines.
    static DeclSet Keys(const DeclMap& map)
    {
        DeclSet keys;
        for (const auto& entry : map) {
            keys.insert(entry.first);
        }
        return keys;
    }
    std::string Visible(bool oldSide) const
    {
        const auto& set = oldSide ? diff->oldVisibleDecls : diff->newVisibleDecls;
        return Lines(DeclSet(set.begin(), set.end()));
    }

    // Declared first and so destroyed last, after the loaders that read from it.
    TempDir dir;
    PackageLoader oldLoader;
    PackageLoader newLoader;
    bool loaded = false;
    std::unique_ptr<Diff> diff;
};

} // namespace QvCompatTest
