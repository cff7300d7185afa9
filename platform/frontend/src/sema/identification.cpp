// Identification texts of every declaration, and the key fields of extends and their members.
#include "analyser.h"
#include "quorvel/mangle/base_mangler.h"

namespace Quorvel::Sema {

using namespace AST;

void Analyser::FillIdentification(Decl& d, bool inExtend, const BaseMangler::Chain* outerChain, BaseMangler::Chain& own)
{
    // Built in a reused buffer, then copied at its own length: texts grown in place keep the
    // room reserved for the longest, and there are as many texts as declarations.
    std::string& scratch = range != nullptr ? range->idScratch : idScratch;
    mangler.FillExportId(d, outerChain, scratch, own);
    d.exportId.assign(scratch);
    own.id = &d.exportId;
    // The key of extends and their members, taken now, so that emptying the identification
    // texts later (body hashing) cannot change it.
    if (inExtend) {
        d.mangledName = d.exportId;
    }
}

} // namespace Quorvel::Sema
