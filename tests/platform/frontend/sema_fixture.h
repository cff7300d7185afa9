// Helpers of the front-end analysis tests: loading through a compiler instance the way the
// checker does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quorvel/ast/ast.h"
#include "quorvel/load/compiler_instance.h"

namespace SemaTest {

// One loaded package with the objects that own it, built in the checker's order.
struct Loaded {
    Loaded()
    {
        diag.SetEcho(false);
        instance = std::make_unique<Quorvel::CompilerInstance>(invocation, diag);
        diag.SetSourceManager(&instance->GetSourceManager());
    }

    // BuildIndex, then LoadPackageFromQvo under "PACKAGE" and again under the package's own name.
    bool Load(const std::string& qvo, const std::string& modulesDir = {})
    {
        std::vector<Quorvel::Ptr<Quorvel::AST::Package>> list{&placeholder};
        if (!instance->GetImportManager().BuildIndex(modulesDir, invocation.globalOptions, list)) {
            return false;
        }
        package = instance->GetImportManager().LoadPackageFromQvo("PACKAGE", qvo);
        if (package && package->fullPackageName != "default") {
            package = instance->GetImportManager().LoadPackageFromQvo(package->fullPackageName, qvo);
        }
        instance->PerformSema();
        return package != nullptr;
    }

    // The first declaration of that name, searched depth first through files and members.
    Quorvel::AST::Decl* Find(const std::string& name) const
    {
        Quorvel::AST::Decl* found = nullptr;
        for (const auto& file : package->files) {
            for (auto* list : {&file->decls, &file->extraDecls}) {
                for (const auto& d : *list) {
                    Search(*d, name, found);
                }
            }
        }
        return found;
    }

    std::string Errors() const
    {
        std::string all;
        for (const auto& e : diag.GetErrors()) {
            all += e + "\n";
        }
        return all;
    }

    Quorvel::DiagnosticEngine diag;
    Quorvel::CompilerInvocation invocation;
    std::unique_ptr<Quorvel::CompilerInstance> instance;
    Quorvel::AST::Package placeholder;
    Quorvel::Ptr<Quorvel::AST::Package> package;

private:
    static void Search(Quorvel::AST::Decl& d, const std::string& name, Quorvel::AST::Decl*& found)
    {
        if (found != nullptr) {
            return;
        }
        if (d.identifier.Val() == name) {
            found = &d;
            return;
        }
        if (auto* e = dynamic_cast<Quorvel::AST::EnumDecl*>(&d)) {
            for (const auto& c : e->constructors) {
                Search(*c, name, found);
            }
        }
        for (const auto& m : d.GetMemberDeclPtrs()) {
            if (m) {
                Search(*m, name, found);
            }
        }
    }
};

} // namespace SemaTest
