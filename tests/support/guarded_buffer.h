// A destination of a given capacity followed by guard bytes, all filled with a marker, so a
// test can tell whether anything was written past the capacity or at all.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace QvTest {

constexpr unsigned char kMarker = 0xA5;
constexpr size_t kGuardBytes = 32;

template <class CharT>
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t capacity)
        : capacity_(capacity), bytes_(capacity * sizeof(CharT) + kGuardBytes, kMarker)
    {
    }

    CharT* data() { return reinterpret_cast<CharT*>(bytes_.data()); }
    CharT operator[](size_t i) const
    {
        CharT c;
        std::memcpy(&c, bytes_.data() + i * sizeof(CharT), sizeof c);
        return c;
    }
    // Nothing written past the capacity.
    bool GuardsIntact() const { return AllMarker(capacity_ * sizeof(CharT), bytes_.size()); }
    // Nothing written at all.
    bool Untouched() const { return AllMarker(0, bytes_.size()); }
    // Every byte of the capacity is zero.
    bool Cleared() const
    {
        for (size_t i = 0; i < capacity_ * sizeof(CharT); ++i)
            if (bytes_[i] != 0)
                return false;
        return true;
    }
    // The capacity holds `text` and its terminator at the start.
    bool Holds(const CharT* text) const
    {
        size_t i = 0;
        for (; text[i] != CharT(0); ++i)
            if ((*this)[i] != text[i])
                return false;
        return (*this)[i] == CharT(0);
    }
    size_t capacity() const { return capacity_; }
    // The value of an element nobody wrote.
    static CharT Marker()
    {
        CharT c;
        std::memset(&c, kMarker, sizeof c);
        return c;
    }

private:
    bool AllMarker(size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
            if (bytes_[i] != kMarker)
                return false;
        return true;
    }

    size_t capacity_;
    std::vector<unsigned char> bytes_;
};

} // namespace QvTest
