// qvcompat: compares the interface files of two versions of a Quorvel library.
#include "tools/qvcompat/entry.h"
#include "tools/qvcompat/exit_retention.h"

int main(int argc, char** argv, char** envp)
{
    // The process ends after the run: what it releases goes back to the system with it.
    RetainReleasedObjectsUntilExit();
    return RunReportingNullPointer([&] { return QvCompatMain(argc, argv, envp); });
}
