// The page-size constructor's steps, shared by the objects that carry one.
#include "runtime/src/QVThread/src/page_size.h"

#include <unistd.h>

#include <cerrno>

#include "platform/scheduler/scheduler.h"

namespace Quorvel::Scheduler {

namespace {

long SystemPageSize()
{
    return sysconf(_SC_PAGESIZE);
}

std::atomic<PageSizeQuery> gQuery{SystemPageSize};
constexpr int MAX_CONSTRUCTORS = 32;
PageSizeConstructor gConstructors[MAX_CONSTRUCTORS];
int gConstructorCount = 0;

} // namespace

void RunPageSizeConstructor(const char* file, int line)
{
    long size = gQuery.load()();
    QV_GPageSize = size;
    if (size == -1) {
        QV_LogWrite(LOG_LEVEL_ERROR, static_cast<unsigned int>(errno), file, line, "page_size wrong. size is: %u",
                    static_cast<unsigned int>(size));
    }
}

void SetPageSizeQuery(PageSizeQuery query)
{
    gQuery.store(query != nullptr ? query : SystemPageSize);
}

// Load-time constructors run one after another on the loading thread.
void RegisterPageSizeConstructor(const char* file, void (*run)(void))
{
    if (gConstructorCount < MAX_CONSTRUCTORS) {
        gConstructors[gConstructorCount++] = {file, run};
    }
}

const PageSizeConstructor* PageSizeConstructors(int* count)
{
    *count = gConstructorCount;
    return gConstructors;
}

} // namespace Quorvel::Scheduler
