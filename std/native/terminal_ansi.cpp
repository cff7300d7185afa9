// ANSI escape handling: Linux terminals interpret escape sequences without being asked to.
#include "std/native/console.h"

bool EnableANSITerminal()
{
    return true;
}

void DisableANSITerminal() {}
