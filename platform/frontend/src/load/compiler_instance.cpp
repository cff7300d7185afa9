// The front-end instance.
#include "quorvel/load/compiler_instance.h"

namespace Quorvel {

CompilerInstance::CompilerInstance(CompilerInvocation& invocation, DiagnosticEngine& diag)
    : invocation(invocation), diag(diag), ownedTypeManager(std::make_unique<TypeManager>()),
      typeManager(ownedTypeManager.get()),
      importManager(arena, sourceManager, diag, *typeManager, invocation.frontendOptions)
{
}

// The packages go first, while the arena that holds their nodes still exists.
CompilerInstance::~CompilerInstance() = default;

bool CompilerInstance::PerformSema()
{
    return diag.GetErrorCount() == 0;
}

} // namespace Quorvel
