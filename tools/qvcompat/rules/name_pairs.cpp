// The pairing texts of name-matched pairs.
#include "tools/qvcompat/rules/name_pairs.h"

#include "quorvel/ast/ast.h"
#include "tools/qvcompat/diff/diff.h"

std::string RawNamePairingText(Quorvel::AST::Decl& decl)
{
    return decl.identifier.GetRawText();
}

std::string ExtendedTypePairingText(Quorvel::AST::Decl& decl)
{
    // Declarations that are not extends share one bucket under the empty text, which leaves the
    // pairing test to tell them apart.
    auto* extend = dynamic_cast<Quorvel::AST::ExtendDecl*>(&decl);
    return extend != nullptr ? GetExtendTypeString(*extend) : std::string();
}
