// The package level of the AST: import specifications, package header, files and the package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quorvel/ast/decl.h"

namespace Quorvel::AST {

class Package;

// Access level of a package or an import; public and protected packages are seen outside the module.
enum class AccessLevel : std::int32_t {
    PRIVATE = 0,
    PUBLIC = 1,
    INTERNAL = 2,
    PROTECTED = 3,
};

struct ImportContent {
    // The path before the imported name: `a.b` of `import a.b.C`.
    std::vector<std::string> prefixPaths;
    // The imported name; "*" for `a.b.*`.
    SrcIdentifier identifier;
    // The `as` name; empty without one.
    SrcIdentifier aliasName;
    bool isWildcard = false;
    // Set when the import names one declaration (not `a.b.*`).
    bool isDecl = false;
};

// One imported name. `a.b.{C, D}` gives one ImportSpec per name. The declaration's own
// identifier is the alias when there is one, else the imported name.
class ImportSpec : public Decl {
public:
    ImportSpec() : Decl(ASTKind::IMPORT_SPEC) {}

    ImportContent content;
};

// `package a.b`, optionally with an access modifier.
class PackageSpec : public Node {
public:
    PackageSpec() : Node(ASTKind::PACKAGE_SPEC) {}

    std::vector<std::string> prefixPaths;
    SrcIdentifier packageName;
    AccessLevel access = AccessLevel::PUBLIC;
};

// One source file of the package (a file section of the interface file).
class File : public Node {
public:
    File() : Node(ASTKind::FILE) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChildren(visit, "imports", imports);
        VisitChildren(visit, "decls", decls);
        VisitChildren(visit, "extraDecls", extraDecls);
    }

    std::string filePath;
    unsigned int fileID = 0;
    std::vector<OwnedPtr<ImportSpec>> imports;
    // Top-level declarations in source order.
    std::vector<OwnedPtr<Decl>> decls;
    // The file's second declaration list.
    std::vector<OwnedPtr<Decl>> extraDecls;
    Ptr<Package> curPackage;
};

class Package : public Node {
public:
    Package() : Node(ASTKind::PACKAGE) {}
    void ForEachChild(const ChildVisitor& visit) const override
    {
        VisitChild(visit, "packageSpec", packageSpec);
        VisitChildren(visit, "files", files);
    }

    // Dotted full name; "default" without a package header.
    std::string fullPackageName;
    AccessLevel accessible = AccessLevel::PUBLIC;
    OwnedPtr<PackageSpec> packageSpec;
    std::vector<OwnedPtr<File>> files;
};

} // namespace Quorvel::AST
