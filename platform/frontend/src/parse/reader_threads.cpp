// The reader's thread count.
#include "reader_threads.h"

#include "quorvel/basic/work_threads.h"

namespace Quorvel {

std::size_t ReaderThreads(const ParseOptions& options)
{
    if (options.sectionThreads != 0) {
        return options.sectionThreads;
    }
    // Half: the two versions of a comparison are read at the same time.
    static const std::size_t threads = UsableCores() / 2 > 1 ? UsableCores() / 2 : 1;
    return threads;
}

} // namespace Quorvel
