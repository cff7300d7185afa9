// VRT_ThrowPendingException: the warning, the cleared in-flight state and the throw.
#include <gtest/gtest.h>

#include "platform/runtime/logger.h"
#include "runtime/src/pending_exception.h"
#include "tests/platform/runtime/scoped_mutator.h"
#include "tests/runtime/src/test_throwable.h"

namespace {

using namespace VorneRuntime;
using VorneRuntime::Testing::ScopedMutator;

// A mutator is filled with the complete state of an exception in flight, and
// VRT_ThrowPendingException must reset that state, destroy the helpers and throw the pending
// object as a pointer. CountedHelper adds to an outside counter when it is destroyed, which makes
// the clean-up visible after the throw. LogCapture shows whether the warning was written.
struct CountedHelper : ExceptionHelper {
    explicit CountedHelper(int* destroyed) : destroyed(destroyed) {}
    ~CountedHelper() override { ++*destroyed; }
    int* destroyed;
};

TEST(PendingException, NothingPendingNothingThrown)
{
    LogCapture log;
    // Has to come before the ScopedMutator below, while this thread still has no mutator.
    VRT_ThrowPendingException(nullptr); // no mutator
    ScopedMutator mutator;
    VRT_ThrowPendingException(nullptr); // nothing pending
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PendingException, ThePendingObjectIsThrownWithTheInFlightStateCleared)
{
    const std::string warning = "Warning : An exception occurred in the Quorvel function, return value may be invalid!";
    // Both passes set up the same state and differ only in the marker, so the warning is the one
    // result that may change.
    for (uintptr_t marker : {uintptr_t{0}, uintptr_t{1}}) {
        SCOPED_TRACE(marker);
        ScopedMutator mutator;
        Testing::TestThrowable thrown = Testing::NewTestThrowable(7);
        int destroyed = 0;
        mutator->pendingException = &thrown;
        mutator->exceptionMarker = marker;
        mutator->exceptionInFlight = true;
        mutator->exceptionDepth = 3;
        // The address serves merely as a non-null value, to show that both words are cleared.
        mutator->exceptionWord = &destroyed;
        mutator->exceptionLandingWord = &destroyed;
        // The helpers are handed over to the mutator: the call must delete both, and the test
        // frees nothing itself.
        mutator->exceptionHelpers = {new CountedHelper(&destroyed), new CountedHelper(&destroyed)};
        LogCapture log;
        // The type caught is the pointer, not the object. Control leaves the function with the
        // throw, so all the clearing checked below must happen before it.
        EXPECT_THROW(VRT_ThrowPendingException(&destroyed), Testing::TestThrowable*);
        EXPECT_EQ(mutator->pendingException, nullptr);
        EXPECT_FALSE(mutator->exceptionInFlight);
        EXPECT_EQ(mutator->exceptionDepth, 0u);
        EXPECT_EQ(mutator->exceptionWord, nullptr);
        EXPECT_EQ(mutator->exceptionLandingWord, nullptr);
        EXPECT_TRUE(mutator->exceptionHelpers.empty());
        EXPECT_EQ(destroyed, 2);
        // A non-zero marker keeps the warning back.
        if (marker == 0) {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].level, RTLOG_WARNING);
            EXPECT_EQ(log.Lines()[0].text, warning);
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

} // namespace
