// The comparison driver. Loading and comparing are not part of this build yet: Run says so and fails.
#include "tools/qvcompat/qv_complience_checker.h"

#include "tools/qvcompat/console.h"

int QvComplienceChecker::Run()
{
    PrintError("The comparison of interface files is not available in this build.");
    return 1;
}
