// The comparison of two loaded packages: the diff, the whole rule registry and the report.
#pragma once

#include <exception>
#include <optional>
#include <ostream>

#include "tools/qvcompat/diff/diff_side.h"
#include "tools/qvcompat/load/package_loader.h"
#include "tools/qvcompat/load/pair_load.h"

// Each side's part of the diff, prepared right after its load (PrepareAfterLoad). An exception of
// a preparation is kept and rethrown by CompareLoaded, the old side's first, where the diff would
// have thrown it.
struct PreparedSides {
    std::optional<DiffSide> oldSide;
    std::optional<DiffSide> newSide;
    std::exception_ptr oldError;
    std::exception_ptr newError;
};

// LoadPair's work after each load: that side's preparation into `sides`.
AfterLoad PrepareAfterLoad(PackageLoader& oldLoader, PackageLoader& newLoader, PreparedSides& sides);

class Diff;

// The whole registry over a built diff of the loaded packages, its report written to `out`.
void ReportDiff(Diff& diff, PackageLoader& oldLoader, PackageLoader& newLoader, bool api, bool abi, std::ostream& out);

// Compares the loaded packages in a mode (`api`, `abi` or both) and writes the report to `out`.
// With `prepared` (both sides present or failed), the diff starts from those sides.
void CompareLoaded(PackageLoader& oldLoader, PackageLoader& newLoader, bool api, bool abi, std::ostream& out,
                   PreparedSides* prepared = nullptr);
