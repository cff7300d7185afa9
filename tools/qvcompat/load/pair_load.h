// Loading the old and the new package of a comparison. The two loads share nothing, so the new
// one runs on a second thread while the old one runs on the caller's.
#pragma once

#include <functional>

#include "tools/qvcompat/load/package_loader.h"

// Work run on a side's thread right after that side loaded, and only when it loaded: what
// depends on that package alone. An exception it throws counts as one of its load.
struct AfterLoad {
    std::function<void()> oldSide;
    std::function<void()> newSide;
};

// The first load that failed, in the order old then new.
enum class PairLoadResult { LOADED, OLD_FAILED, NEW_FAILED };

// Loads both initialised loaders. What the caller sees is what loading the old one and then,
// only when it loaded, the new one shows: the old load's errors are written first, the new
// load's only when the old one loaded; an exception of the old load is rethrown before anything
// of the new one is written, an exception of the new load after the old load's errors. With
// `concurrent` false, or when no second thread can be started, the loads (each followed by its
// `after` work) run one after the other.
PairLoadResult LoadPair(PackageLoader& oldLoader, PackageLoader& newLoader, bool concurrent = true,
                        const AfterLoad& after = {});
