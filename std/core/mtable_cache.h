// The method-table cache of interface and overridable calls: one small table per interface (per
// C++ interface type, in each library), mapping a receiver's type info to its table for that
// interface. A hit is a load, a compare and a load; a miss asks QV_VCC_GetMTable and fills the
// entry's slot if it is free. Slots are written once (claimed, then published with release), so
// a reader never sees a table of another type; a slot taken by another type leaves the call to
// the runtime's lookup. Only found tables are cached: a record still to be completed (a generic
// instance the runtime made bare) is asked again. The keys are type infos, which live as long as
// the image that holds them; package images are not unloaded while their objects live.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/runtime/vcc_entry_points.h"

namespace Quorvel::Core {

class MTableCache {
public:
    static constexpr unsigned kSlots = 16;

    void* const* Find(const VorneRuntime::TypeInfo* receiver, const VorneRuntime::TypeInfo* interfaceType)
    {
        Slot& slot = slots_[IndexOf(receiver)];
        if (slot.key.load(std::memory_order_acquire) == receiver) {
            return slot.table;
        }
        return Miss(slot, receiver, interfaceType);
    }

private:
    struct Slot {
        std::atomic<const VorneRuntime::TypeInfo*> key{nullptr};
        void* const* table = nullptr;
    };

    static unsigned IndexOf(const VorneRuntime::TypeInfo* receiver)
    {
        const auto bits = reinterpret_cast<uintptr_t>(receiver);
        return static_cast<unsigned>((bits >> 4) ^ (bits >> 9)) % kSlots;
    }

    static const VorneRuntime::TypeInfo* Busy()
    {
        return reinterpret_cast<const VorneRuntime::TypeInfo*>(uintptr_t{1});
    }

    [[gnu::noinline]] static void* const* Miss(Slot& slot, const VorneRuntime::TypeInfo* receiver,
                                               const VorneRuntime::TypeInfo* interfaceType)
    {
        void* const* table = QV_VCC_GetMTable(receiver, interfaceType);
        const VorneRuntime::TypeInfo* expected = nullptr;
        if (table != nullptr && slot.key.compare_exchange_strong(expected, Busy(), std::memory_order_relaxed)) {
            slot.table = table;
            slot.key.store(receiver, std::memory_order_release);
        }
        return table;
    }

    Slot slots_[kSlots];
};

// The cache of interface (or class) I.
template <typename I>
constinit inline MTableCache qvMTableCacheOf; // constant-initialised: no C++ dynamic initialisation

} // namespace Quorvel::Core
