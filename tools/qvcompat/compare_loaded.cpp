// Diff, registry and report over two loaded packages.
#include "tools/qvcompat/compare_loaded.h"

#include <memory>
#include <utility>
#include <vector>

#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/exit_retention.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"

// Connects package loading to the diff and the report. PrepareAfterLoad returns callbacks that
// turn each loaded package into a DiffSide, or store the exception, in a shared PreparedSides.
// CompareLoaded later consumes that record when it is complete, or else lets the Diff build
// itself, then hands the diff to ReportDiff and gives up its ownership. The callbacks hold
// references, so the loaders and the record must outlive them.
AfterLoad PrepareAfterLoad(PackageLoader& oldLoader, PackageLoader& newLoader, PreparedSides& sides)
{
    AfterLoad after;
    after.oldSide = [&oldLoader, &sides] {
        auto package = oldLoader.GetPackage();
        // With no package both the side and the error stay empty, which CompareLoaded reads as
        // "not prepared".
        if (!package) {
            return;
        }
        try {
            sides.oldSide = DiffSide::PrepareOld(package, package->tag);
        } catch (...) {
            sides.oldError = std::current_exception();
        }
    };
    after.newSide = [&newLoader, &sides] {
        auto package = newLoader.GetPackage();
        if (!package) {
            return;
        }
        try {
            sides.newSide = DiffSide::PrepareNew(package);
        } catch (...) {
            sides.newError = std::current_exception();
        }
    };
    return after;
}

namespace {

// Diff::Build from the prepared sides, with their exceptions where Build would raise them.
void BuildPrepared(Diff& diff, PreparedSides& prepared)
{
    // The old side's error wins when both failed. The exchange empties the slot before the throw.
    for (std::exception_ptr* error : {&prepared.oldError, &prepared.newError}) {
        if (*error) {
            std::rethrow_exception(std::exchange(*error, nullptr));
        }
    }
    // Both optionals hold a value here: the caller's readiness test allows a missing side only
    // with an error, and errors have been thrown above.
    DiffSide oldSide = std::move(*prepared.oldSide);
    DiffSide newSide = std::move(*prepared.newSide);
    // Moving out of an optional leaves it engaged, so the reset is what marks the record as used
    // up.
    prepared.oldSide.reset();
    prepared.newSide.reset();
    diff.Build(std::move(oldSide), std::move(newSide));
}

} // namespace

void CompareLoaded(PackageLoader& oldLoader, PackageLoader& newLoader, bool api, bool abi, std::ostream& out,
                   PreparedSides* prepared)
{
    auto oldPackage = oldLoader.GetPackage();
    auto diff = std::make_unique<Diff>(oldPackage, newLoader.GetPackage(), oldLoader.GetTypeManager(),
                                       newLoader.GetTypeManager(), oldPackage->tag);
    // An old-side error is enough alone, as it is thrown first; an old side needs a new side or a
    // new error beside it.
    const bool ready = prepared != nullptr &&
        (prepared->oldError || (prepared->oldSide && (prepared->newSide || prepared->newError)));
    if (ready) {
        BuildPrepared(*diff, *prepared);
    } else {
        diff->Build();
    }
    ReportDiff(*diff, oldLoader, newLoader, api, abi, out);
    // Comes after the report because ownership of the diff ends here.
    ReleaseOrRetain(std::move(diff));
}

void ReportDiff(Diff& diff, PackageLoader& oldLoader, PackageLoader& newLoader, bool api, bool abi, std::ostream& out)
{
    Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), api, abi);
    std::vector<Checker> registry = CreateCheckers();
    Logger logger(api, abi);
    RunCheckers(registry, dsl, diff, logger);
    logger.Write(out,
                 ReportSides{oldLoader.GetPackage()->tag, oldLoader.GetSourceManager(), newLoader.GetSourceManager()});
}
