// VRT_ThrowPendingException: the mutator's pending exception leaves through the exception
// machinery's frame record.
#include "runtime/src/pending_exception.h"

#include "platform/runtime/exception_handling.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/mutator.h"

using namespace VorneRuntime;

void VRT_ThrowPendingException(void* argument)
{
    Mutator* mutator = Mutator::GetMutator();
    if (mutator == nullptr || mutator->pendingException == nullptr) {
        return;
    }
    // A zero marker only adds this warning; the exception is still thrown below.
    if (mutator->exceptionMarker == 0) {
        Logger::GetLogger().FormatLog(
            RTLOG_WARNING, true,
            "Warning : An exception occurred in the Quorvel function, return value may be invalid!");
    }
    mutator->exceptionInFlight = false;
    mutator->exceptionDepth = 0;
    mutator->exceptionWord = nullptr;
    // The mutator's list owns these helpers; clearing it after the deletes leaves no dangling
    // pointers behind.
    for (ExceptionHelper* helper : mutator->exceptionHelpers) {
        delete helper;
    }
    mutator->exceptionHelpers.clear();
    mutator->exceptionLandingWord = nullptr;
    // The frame record gets the address of the pendingException field, not a copy of its value,
    // and the reset above leaves that field untouched.
    ExceptionHandling::FrameInfo frameInfo(MachineFrame(), &mutator->pendingException, argument);
    frameInfo.BuildEHFrameInfo();
    frameInfo.ChangeEHStackInfoLR();
}
