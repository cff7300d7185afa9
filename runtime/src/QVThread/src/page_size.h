// The page-size constructor every logging object of the scheduler pieces carries: at load it
// stores sysconf(_SC_PAGESIZE) in QV_GPageSize and logs a failure naming its own source file.
#pragma once

namespace Quorvel::Scheduler {

// Runs the constructor's steps for the object `file`.
void RunPageSizeConstructor(const char* file, int line);

// Test control: the page-size query (sysconf by default) and the constructors of every object.
using PageSizeQuery = long (*)(void);
void SetPageSizeQuery(PageSizeQuery query);
struct PageSizeConstructor {
    const char* file;
    void (*run)(void);
};
// Every object's constructor, in load order.
const PageSizeConstructor* PageSizeConstructors(int* count);
void RegisterPageSizeConstructor(const char* file, void (*run)(void));

} // namespace Quorvel::Scheduler

// Expanded once in each object's source file, so that __FILE__ names that file.
#define QV_PAGE_SIZE_CONSTRUCTOR()                                                    \
    namespace {                                                                       \
    void GetSystemPageSize()                                                          \
    {                                                                                 \
        Quorvel::Scheduler::RunPageSizeConstructor(__FILE__, __LINE__);               \
    }                                                                                 \
    __attribute__((constructor)) void GetSystemPageSizeAtLoad()                       \
    {                                                                                 \
        Quorvel::Scheduler::RegisterPageSizeConstructor(__FILE__, GetSystemPageSize); \
        GetSystemPageSize();                                                          \
    }                                                                                 \
    }
