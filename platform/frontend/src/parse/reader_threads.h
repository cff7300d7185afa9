// The reader's thread count.
#pragma once

#include <cstddef>

#include "quorvel/basic/work_threads.h"
#include "quorvel/parse/parser.h"

namespace Quorvel {

// `options.sectionThreads`, or when 0 half the cores this process may run on (at least one).
std::size_t ReaderThreads(const ParseOptions& options);

} // namespace Quorvel
