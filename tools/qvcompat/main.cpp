// qvcompat: compares the interface files of two versions of a Quorvel library.
#include "tools/qvcompat/entry.h"

int main(int argc, char** argv, char** envp)
{
    return RunReportingNullPointer([&] { return QvCompatMain(argc, argv, envp); });
}
