// Diff, registry and report over two loaded packages.
#include "tools/qvcompat/compare_loaded.h"

#include <memory>
#include <vector>

#include "tools/qvcompat/diff/diff.h"
#include "tools/qvcompat/dsl/dsl.h"
#include "tools/qvcompat/exit_retention.h"
#include "tools/qvcompat/report/logger.h"
#include "tools/qvcompat/rules/checker_registry.h"

void CompareLoaded(PackageLoader& oldLoader, PackageLoader& newLoader, bool api, bool abi, std::ostream& out)
{
    auto oldPackage = oldLoader.GetPackage();
    auto diff = std::make_unique<Diff>(oldPackage, newLoader.GetPackage(), oldLoader.GetTypeManager(),
                                       newLoader.GetTypeManager(), oldPackage->tag);
    diff->Build();
    Dsl dsl(oldLoader.GetTypeManager(), newLoader.GetTypeManager(), api, abi);
    std::vector<Checker> registry = CreateCheckers();
    {
        Logger logger(api, abi);
        RunCheckers(registry, dsl, *diff, logger);
        logger.Write(out, ReportSides{oldPackage->tag, oldLoader.GetSourceManager(), newLoader.GetSourceManager()});
    }
    ReleaseOrRetain(std::move(diff));
}
