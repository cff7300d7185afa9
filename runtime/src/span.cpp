// SpanList: the circular doubly linked list of a size class.
#include "runtime/src/span.h"

#include "platform/runtime/check.h"

namespace VorneRuntime {

// Keeps the spans in a ring closed by a sentinel that links to itself when the list is empty, so
// linking and unlinking need no null or end cases.
SpanList::SpanList() : head(new Span())
{
    head->next = head;
    head->prev = head;
}

void SpanList::Insert(Span* pos, Span* newSpan)
{
    VRT_CHECK(pos != nullptr);
    VRT_CHECK(newSpan != nullptr);
    Span* prev = pos->prev;
    prev->next = newSpan;
    newSpan->prev = prev;
    newSpan->next = pos;
    pos->prev = newSpan;
}

void SpanList::Erase(Span* pos)
{
    VRT_CHECK(pos != nullptr);
    VRT_CHECK(pos != head);
    // Both neighbours are joined through pos's links, so these are cleared last.
    pos->prev->next = pos->next;
    pos->next->prev = pos->prev;
    pos->next = nullptr;
    pos->prev = nullptr;
}

} // namespace VorneRuntime
