// The never-freed holder of retained objects, reached from a global so that leak checkers see
// every retained object as reachable.
#include "tools/qvcompat/exit_retention.h"

#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QV_LEAK_CHECKER 1
#endif
#endif
#ifdef QV_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace {

bool retaining = false;
// Allocated on first use and never freed: no destructor of it runs at exit.
std::vector<void*>* retained = nullptr;

} // namespace

void RetainReleasedObjectsUntilExit()
{
    retaining = true;
}

bool RetainsReleasedObjectsUntilExit()
{
    return retaining;
}

std::size_t RetainedObjectCount()
{
    return retained != nullptr ? retained->size() : 0;
}

void ExitRetentionDetail::Retain(void* object)
{
    if (retained == nullptr) {
        retained = new std::vector<void*>();
    }
    retained->push_back(object);
}

void RetainMappedRange(const void* begin, std::size_t size)
{
#ifdef QV_LEAK_CHECKER
    if (size != 0) {
        __lsan_register_root_region(begin, size);
    }
#else
    (void)begin;
    (void)size;
#endif
}
