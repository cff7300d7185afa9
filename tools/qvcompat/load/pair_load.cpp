// The old and the new package loaded side by side.
#include "tools/qvcompat/load/pair_load.h"

#include <exception>
#include <system_error>
#include <thread>

namespace {

struct Outcome {
    bool loaded = false;
    std::exception_ptr error;
};

Outcome LoadCatching(PackageLoader& loader) noexcept
{
    Outcome outcome;
    try {
        outcome.loaded = loader.Load();
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

PairLoadResult LoadInTurn(PackageLoader& oldLoader, PackageLoader& newLoader)
{
    if (!oldLoader.Load()) {
        return PairLoadResult::OLD_FAILED;
    }
    return newLoader.Load() ? PairLoadResult::LOADED : PairLoadResult::NEW_FAILED;
}

} // namespace

PairLoadResult LoadPair(PackageLoader& oldLoader, PackageLoader& newLoader, bool concurrent)
{
    if (!concurrent || std::thread::hardware_concurrency() == 1) {
        return LoadInTurn(oldLoader, newLoader);
    }
    newLoader.HoldErrors(true);
    Outcome newOutcome;
    std::thread second;
    try {
        second = std::thread([&newLoader, &newOutcome] { newOutcome = LoadCatching(newLoader); });
    } catch (const std::system_error&) {
        newLoader.HoldErrors(false);
        return LoadInTurn(oldLoader, newLoader);
    }
    // The old load writes its errors as they come, as it would alone.
    const Outcome oldOutcome = LoadCatching(oldLoader);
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
