// The exception machinery's frame record: a C++ throw of the pending object.
#include "platform/runtime/exception_handling.h"

#include "runtime/src/entry_points.h"

namespace VorneRuntime::ExceptionHandling {

void FrameInfo::BuildEHFrameInfo()
{
    exception = *exceptionSlot;
    *exceptionSlot = nullptr;
}

void FrameInfo::ChangeEHStackInfoLR()
{
    if (exception != nullptr) {
        QV_VCC_ThrowException(exception);
    }
}

} // namespace VorneRuntime::ExceptionHandling
