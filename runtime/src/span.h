// Span: a run of whole pages carved into blocks of one size class, and SpanList, the circular
// list of spans of one class in the central cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace VorneRuntime {

constexpr size_t PAGE_SHIFT = 12;
constexpr size_t PAGE_SIZE = size_t{1} << PAGE_SHIFT;

// A free block holds the address of the next free block in its first bytes. Read and written as
// bytes, so that no type-based alias assumption orders them against the user's last stores.
inline void* GetNextObj(const void* obj)
{
    void* next;
    std::memcpy(&next, obj, sizeof(next));
    return next;
}

inline void SetNextObj(void* obj, const void* next)
{
    std::memcpy(obj, &next, sizeof(next));
}

struct Span {
    uint64_t pageNum = 0; // number of pages
    uint64_t pageId = 0;  // first page number: the span starts at pageId * PAGE_SIZE
    Span* next = nullptr;
    Span* prev = nullptr;
    uint64_t useCount = 0;      // blocks handed out to thread caches
    void* freeBlocks = nullptr; // chain of free blocks
    bool isUse = false;         // taken from the page cache

    void* StartAddress() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(pageId << PAGE_SHIFT)); }
    size_t ByteLength() const { return static_cast<size_t>(pageNum) << PAGE_SHIFT; }
};

// Aligned to a cache line: threads working on neighbouring classes do not share mutex lines.
class alignas(64) SpanList {
public:
    SpanList();
    SpanList(const SpanList&) = delete;
    SpanList& operator=(const SpanList&) = delete;

    Span* Begin() const { return head->next; }
    Span* End() const { return head; }
    bool Empty() const { return head->next == head; }

    // Links newSpan in front of pos.
    void Insert(Span* pos, Span* newSpan);
    void PushFront(Span* span) { Insert(Begin(), span); }
    // Unlinks pos (never the sentinel) and clears its links.
    void Erase(Span* pos);

    Span* head;       // sentinel, never freed
    std::mutex mutex; // guards the list and its spans' freeBlocks and useCount
};

} // namespace VorneRuntime
