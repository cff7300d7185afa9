// HeapManager: every operation is the heap's.
#include "runtime/src/heap_manager.h"

namespace VorneRuntime {

void HeapManager::Init(const HeapParam& param)
{
    Heap::GetHeap().Init(param);
}

void HeapManager::Fini()
{
    Heap::GetHeap().Fini();
}

} // namespace VorneRuntime
