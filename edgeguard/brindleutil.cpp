// The library's version query: GetZtBrindleVersion.
#include "edgeguard/edgeguard.h"

extern "C" const char* GetZtBrindleVersion(unsigned short* verNumber)
{
    if (verNumber != nullptr)
        *verNumber = 0x510;
    return "1.1.16";
}
