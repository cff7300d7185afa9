// Package heap: bump allocation in 1 MiB chunks (larger blocks get a chunk of their own); every
// chunk stays linked from a global list for the life of the process.
#include "platform/runtime/vcc_heap.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/runtime/logger.h"

namespace VorneRuntime::StandIn {
namespace {

constexpr size_t kChunkSize = size_t{1} << 20;
constexpr size_t kAlignment = 16;

struct alignas(kAlignment) Chunk {
    Chunk* next;
    size_t capacity;
    size_t used;
};

struct Heap {
    std::mutex mutex;
    Chunk* chunks = nullptr; // the current chunk first
    int64_t allocatedBytes = 0;
    int64_t pendingFailures = 0;
};

Heap& TheHeap()
{
    static Heap heap;
    return heap;
}

// Zero-filled and 16-byte aligned on every target (malloc gives 8 on 32-bit ARM).
Chunk* NewChunk(size_t capacity)
{
    void* memory = nullptr;
    if (posix_memalign(&memory, kAlignment, sizeof(Chunk) + capacity) != 0) {
        return nullptr;
    }
    std::memset(memory, 0, sizeof(Chunk) + capacity);
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->capacity = capacity;
    return chunk;
}

} // namespace

void* HeapAllocate(size_t size)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    if (heap.pendingFailures > 0) {
        --heap.pendingFailures;
        return nullptr;
    }
    if (size > (SIZE_MAX >> 1)) {
        return nullptr;
    }
    size_t rounded = (size + kAlignment - 1) & ~(kAlignment - 1);
    Chunk* chunk = heap.chunks;
    if (rounded > kChunkSize / 4) {
        // A large block: its own chunk, linked behind the current one.
        Chunk* own = NewChunk(rounded);
        if (own == nullptr) {
            return nullptr;
        }
        own->used = rounded;
        if (chunk != nullptr) {
            own->next = chunk->next;
            chunk->next = own;
        } else {
            heap.chunks = own;
        }
        heap.allocatedBytes += static_cast<int64_t>(rounded);
        return own + 1;
    }
    if (chunk == nullptr || chunk->capacity - chunk->used < rounded) {
        chunk = NewChunk(kChunkSize);
        if (chunk == nullptr) {
            return nullptr;
        }
        chunk->next = heap.chunks;
        heap.chunks = chunk;
    }
    void* block = reinterpret_cast<char*>(chunk + 1) + chunk->used;
    chunk->used += rounded;
    heap.allocatedBytes += static_cast<int64_t>(rounded);
    return block;
}

int64_t HeapAllocatedBytes()
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    return heap.allocatedBytes;
}

void HeapFailNext(int64_t count)
{
    Heap& heap = TheHeap();
    std::lock_guard<std::mutex> lock(heap.mutex);
    heap.pendingFailures = count;
}

void Fatal(const char* message)
{
    Logger::GetLogger().FormatLog(RTLOG_FATAL, true, "%s", message);
    std::abort(); // the fatal level ends the process already
}

} // namespace VorneRuntime::StandIn
