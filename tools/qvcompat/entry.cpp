// The body of qvcompat's main.
#include "tools/qvcompat/entry.h"

#include "quorvel/basic/null_pointer_exception.h"
#include "tools/qvcompat/command_line.h"
#include "tools/qvcompat/console.h"

// Turns the command line into an exit status: parsing fills the checker, which runs only when
// parsing says to continue.
int QvCompatMain(int argc, const char* const* argv, const char* const* envp)
{
    QvComplienceChecker checker;
    switch (ParseArguments(argc, argv, envp, checker)) {
        case PARSE_CONTINUE: return checker.Run();
        case PARSE_DONE: return 0;
        default: return 1;
    }
}

// Catches this one exception type only; others pass on to the caller, and otherwise the status of
// `body` is returned unchanged.
int RunReportingNullPointer(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const Quorvel::NullPointerException& e) {
        PrintError("Internal error, null pointer accessed: ", e.what());
        return 1;
    }
}
