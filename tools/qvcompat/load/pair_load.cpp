// The old and the new package loaded side by side.
#include "tools/qvcompat/load/pair_load.h"

#include <exception>
#include <system_error>
#include <thread>

#include "quorvel/basic/work_threads.h"

namespace {

// Runs the two loads on two threads, or in turn, and folds both outcomes into the result a
// sequential run gives. On the threaded path each side's result or exception is kept in an
// Outcome, and nothing is rethrown or reported until both sides have finished. The new loader's
// error echo is switched before its thread starts, so Init must have run on both loaders.
struct Outcome {
    bool loaded = false;
    std::exception_ptr error;
};

// The load, then `after` when it loaded.
bool LoadThen(PackageLoader& loader, const std::function<void()>& after)
{
    if (!loader.Load()) {
        return false;
    }
    if (after) {
        after();
    }
    return true;
}

// Catches everything: an exception that left the thread's function would end the process, and so
// would one that unwound LoadPair while `second` is still joinable.
Outcome LoadCatching(PackageLoader& loader, const std::function<void()>& after) noexcept
{
    Outcome outcome;
    try {
        outcome.loaded = LoadThen(loader, after);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

PairLoadResult LoadInTurn(PackageLoader& oldLoader, PackageLoader& newLoader, const AfterLoad& after)
{
    if (!LoadThen(oldLoader, after.oldSide)) {
        return PairLoadResult::OLD_FAILED;
    }
    return LoadThen(newLoader, after.newSide) ? PairLoadResult::LOADED : PairLoadResult::NEW_FAILED;
}

} // namespace

PairLoadResult LoadPair(PackageLoader& oldLoader, PackageLoader& newLoader, bool concurrent, const AfterLoad& after)
{
    if (!concurrent || Quorvel::UsableCores() == 1) {
        return LoadInTurn(oldLoader, newLoader, after);
    }
    newLoader.HoldErrors(true);
    // Written by the thread through a reference, so it is declared before the thread and read only
    // after the join.
    Outcome newOutcome;
    std::thread second;
    try {
        second = std::thread(
            [&newLoader, &newOutcome, &after] { newOutcome = LoadCatching(newLoader, after.newSide); });
    } catch (const std::system_error&) {
        // The new loader has not started loading here, so turning the echo back on restores the
        // plain sequential behaviour.
        newLoader.HoldErrors(false);
        return LoadInTurn(oldLoader, newLoader, after);
    }
    // The old load writes its errors as they come, as it would alone.
    const Outcome oldOutcome = LoadCatching(oldLoader, after.oldSide);
    second.join();
    if (oldOutcome.error) {
        std::rethrow_exception(oldOutcome.error);
    }
    if (!oldOutcome.loaded) {
        return PairLoadResult::OLD_FAILED;
    }
    newLoader.EchoHeldErrors();
    if (newOutcome.error) {
        std::rethrow_exception(newOutcome.error);
    }
    return newOutcome.loaded ? PairLoadResult::LOADED : PairLoadResult::NEW_FAILED;
}
