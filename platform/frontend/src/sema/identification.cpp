// Identification texts of every declaration, and the key fields of extends and their members.
#include "analyser.h"
#include "quorvel/mangle/base_mangler.h"

namespace Quorvel::Sema {

using namespace AST;

namespace {

void Fill(const BaseMangler& mangler, Decl& d, bool inExtend)
{
    d.exportId = mangler.ExportId(d);
    // The key of extends and their members, taken now, so that emptying the identification
    // texts later (body hashing) cannot change it.
    if (inExtend) {
        d.mangledName = d.exportId;
    }
    ForEachMember(d, [&](Decl& m) { Fill(mangler, m, inExtend); });
    if (auto* p = DeclAs<PropDecl>(&d)) {
        for (auto* list : {&p->getters, &p->setters}) {
            for (auto& acc : *list) {
                if (acc) {
                    Fill(mangler, *acc, inExtend);
                }
            }
        }
    }
}

} // namespace

void Analyser::FillIdentifications()
{
    BaseMangler mangler;
    ForEachTopLevel([&](File&, Decl& d) { Fill(mangler, d, d.astKind == ASTKind::EXTEND_DECL); });
}

} // namespace Quorvel::Sema
