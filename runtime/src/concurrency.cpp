// Concurrency: the model it owns.
#include "runtime/src/concurrency.h"

#include <new>

#include "platform/runtime/check.h"

namespace VorneRuntime {

// Init creates the QVThreadModel and keeps param.processorNum, the destructor deletes the model,
// and the header's forwarding calls dereference it, so Init must come before them.
Concurrency::~Concurrency()
{
    delete concurrencyModel;
    concurrencyModel = nullptr;
}

void Concurrency::Init(ConcurrencyParam param, ScheduleType type)
{
    concurrencyModel = new (std::nothrow) QVThreadModel();
    VRT_CHECK_DETAIL(concurrencyModel != nullptr, "new Concurrency failed");
    concurrencyModel->Init(param, type);
    processorNum = param.processorNum;
}

} // namespace VorneRuntime
