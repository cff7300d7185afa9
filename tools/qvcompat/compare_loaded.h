// The comparison of two loaded packages: the diff, the whole rule registry and the report.
#pragma once

#include <ostream>

#include "tools/qvcompat/load/package_loader.h"

// Compares the loaded packages in a mode (`api`, `abi` or both) and writes the report to `out`.
void CompareLoaded(PackageLoader& oldLoader, PackageLoader& newLoader, bool api, bool abi, std::ostream& out);
