// The order of the calls QV_VCC_N2CStub and QV_VCC_C2NStub make (x86-64). The program links
// with --wrap for each hook: the wrappers log the call and its result, then hand it on (or
// replace the result where a case forces it).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/transition_calls.h"
#include "runtime/src/managed_context.h"
#include "runtime/src/runtime_stubs.h"
#include "tests/platform/runtime/scoped_mutator.h"
#include "tests/runtime/src/stub_harness.h"

using VorneRuntime::ThreadLocalData;

namespace {

// Records the hooks that the two stubs call and compares the sequence with the expected one. The
// wrappers and the target functions append to one shared log, which fills only while g_logging is
// on. Each test clears the log, switches it on for a single call through a stub and switches it
// off before comparing. Two optional overrides let a case change what the stub is told by a hook,
// to reach branches that depend on that result. The state is plain globals without locking, so the
// calls must stay on one thread.
std::vector<std::string> g_log;
bool g_logging = false;
std::optional<bool> g_forceLeave;
std::optional<int> g_forceEnd;

void Log(const std::string& entry)
{
    if (g_logging) {
        g_log.push_back(entry);
    }
}

} // namespace

extern "C" {
// Under --wrap the linker binds __real_X to the genuine X and sends undefined references to X to
// __wrap_X. The names must therefore match the hook exactly and keep C linkage. C symbols carry no
// parameter types, so a signature that differs from the hook's would still link.
bool __real_VRT_NewForeignQVThread();
bool __real_VRT_LeaveSaferegion();
void __real_VRT_EnterSaferegion(bool flag);
void __real_VRT_SetStackGrow(bool on);
int __real_VRT_EndForeignQVThread();
void __real_VRT_SaveTopManagedContextToN2CStub(void* fp);
void __real_VRT_RestoreTopManagedContextFromN2CStub(void* fp);
bool __real_VRT_C2N_Enter(const uint32_t* pc, void* fa, ThreadLocalData* tld);
ThreadLocalData* __real_VRT_C2N_Leave(bool entered);

bool __wrap_VRT_NewForeignQVThread()
{
    const bool adopted = __real_VRT_NewForeignQVThread();
    // The bool is promoted to int here, so the log reads 1 or 0, and the expected strings are
    // written that way.
    Log("NewForeignQVThread -> " + std::to_string(adopted));
    return adopted;
}

bool __wrap_VRT_LeaveSaferegion()
{
    // The argument of value_or is evaluated in either case, so the real hook runs and changes the
    // thread's state even when its result is replaced.
    const bool was = g_forceLeave.value_or(__real_VRT_LeaveSaferegion());
    Log("LeaveSaferegion -> " + std::to_string(was));
    return was;
}

void __wrap_VRT_EnterSaferegion(bool flag)
{
    Log("EnterSaferegion " + std::to_string(flag));
    __real_VRT_EnterSaferegion(flag);
}

void __wrap_VRT_SetStackGrow(bool on)
{
    Log("SetStackGrow " + std::to_string(on));
    __real_VRT_SetStackGrow(on);
}

int __wrap_VRT_EndForeignQVThread()
{
    const int real = __real_VRT_EndForeignQVThread();
    // Only the answer is replaced: the real hook has already done its work when a case makes the
    // stub see 0. The log shows the value the stub receives.
    const int released = g_forceEnd.value_or(real);
    Log("EndForeignQVThread -> " + std::to_string(released));
    return released;
}

void __wrap_VRT_SaveTopManagedContextToN2CStub(void* fp)
{
    Log("SaveTopManagedContextToN2CStub");
    __real_VRT_SaveTopManagedContextToN2CStub(fp);
}

void __wrap_VRT_RestoreTopManagedContextFromN2CStub(void* fp)
{
    Log("RestoreTopManagedContextFromN2CStub");
    __real_VRT_RestoreTopManagedContextFromN2CStub(fp);
}

bool __wrap_VRT_C2N_Enter(const uint32_t* pc, void* fa, ThreadLocalData* tld)
{
    const bool entered = __real_VRT_C2N_Enter(pc, fa, tld);
    Log("C2N_Enter -> " + std::to_string(entered));
    return entered;
}

ThreadLocalData* __wrap_VRT_C2N_Leave(bool entered)
{
    Log("C2N_Leave " + std::to_string(entered));
    return __real_VRT_C2N_Leave(entered);
}
} // extern "C"

namespace {

using namespace VorneRuntime;
using VorneRuntime::Testing::ScopedMutator;

uint64_t Target(uint64_t, uint64_t)
{
    Log("target");
    return 0;
}

std::vector<std::string> LoggedN2CCall()
{
    g_log.clear();
    g_logging = true;
    // The stub runs Target between its hooks, so the "target" entry marks where the managed call
    // falls in the sequence.
    ResolveCycleRefStub(reinterpret_cast<const void*>(&Target), 0, 0);
    g_logging = false;
    return g_log;
}

TEST(StubHookOrder, TheN2CStubCallsTheHooksInOrder)
{
    const std::vector<std::string> enter = {"SaveTopManagedContextToN2CStub", "SetStackGrow 0", "target",
                                            "SetStackGrow 1", "RestoreTopManagedContextFromN2CStub"};
    // Both lists are taken by value, so before can grow into the result. A foreign thread gets 2 +
    // 5 + 1 = 8 entries, managed code of a mutator 2 + 5 + 0 = 7.
    auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
        before.insert(before.end(), enter.begin(), enter.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    struct Case {
        const char* name;
        bool hasMutator;
        // Used only when hasMutator is set; the other cases pass 0.
        uint32_t state;
        // An empty value keeps the real hook's result.
        std::optional<bool> forceLeave;
        std::optional<int> forceEnd;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a foreign thread",
         false,
         0,
         {},
         {},
         with({"NewForeignQVThread -> 1", "LeaveSaferegion -> 0"}, {"EndForeignQVThread -> 1"})},
        {"native code of a mutator",
         true,
         MUTATOR_IN_SAFE_REGION,
         {},
         {},
         with({"NewForeignQVThread -> 0", "LeaveSaferegion -> 1"}, {"EnterSaferegion 0"})},
        {"managed code of a mutator",
         true,
         MUTATOR_RUNNING_MANAGED,
         {},
         {},
         with({"NewForeignQVThread -> 0", "LeaveSaferegion -> 0"}, {})},
        // A released thread is no mutator's any more: the safe region is not entered again.
        {"released after leaving the safe region", false, 0, true, 1,
         with({"NewForeignQVThread -> 1", "LeaveSaferegion -> 1"}, {"EndForeignQVThread -> 1"})},
        {"not released after leaving the safe region", false, 0, true, 0,
         with({"NewForeignQVThread -> 1", "LeaveSaferegion -> 1"}, {"EndForeignQVThread -> 0", "EnterSaferegion 0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so the mutator is still there for the state check below
        // and is gone before the next case begins.
        std::optional<ScopedMutator> mutator;
        if (c.hasMutator) {
            mutator.emplace(c.state);
        }
        g_forceLeave = c.forceLeave;
        g_forceEnd = c.forceEnd;
        EXPECT_EQ(LoggedN2CCall(), c.expected);
        // The overrides are globals and would otherwise carry over into later stub calls.
        g_forceLeave.reset();
        g_forceEnd.reset();
        if (c.hasMutator) {
            // For a thread that came from a safe region this holds only if LeaveSaferegion was
            // matched by EnterSaferegion; for running managed code neither may change the state.
            EXPECT_EQ((*mutator)->state.load(), c.state) << "the state the thread came with";
        }
    }
}

uint64_t NativeTarget(void*)
{
    Log("target");
    return 0;
}

TEST(StubHookOrder, TheC2NStubEntersAndLeavesAroundTheCallee)
{
    // The stub is entered as if from managed code, so the thread needs a mutator in that state
    // before its thread-local data is handed over in the call below.
    ScopedMutator mutator(MUTATOR_RUNNING_MANAGED);
    g_log.clear();
    g_logging = true;
    QvHarness_CallC2N(reinterpret_cast<const void*>(&NativeTarget), nullptr, VRT_GetThreadLocalData());
    g_logging = false;
    // The result of C2N_Enter must come back as the argument of C2N_Leave, here 1 in both, with
    // the callee between them.
    EXPECT_EQ(g_log, (std::vector<std::string>{"C2N_Enter -> 1", "target", "C2N_Leave 1"}));
}

} // namespace
