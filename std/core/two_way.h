// Two-way string matching: linear time, constant extra space, on any input. The pattern and the
// text are read through accessors so that the same code searches forwards and backwards.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Quorvel::Core {

// Bytes read from the front.
struct ForwardBytes {
    const uint8_t* data;
    uint8_t operator[](int64_t i) const { return data[i]; }
};

// Bytes of [data, data + size) read from the back: element 0 is data[size - 1].
struct ReversedBytes {
    const uint8_t* data;
    int64_t size;
    uint8_t operator[](int64_t i) const { return data[size - 1 - i]; }
};

template <typename Bytes>
class TwoWayMatcher {
public:
    // patternSize must be at least 1.
    TwoWayMatcher(Bytes pattern, int64_t patternSize) : pattern_(pattern), size_(patternSize)
    {
        int64_t periodLess = 0;
        int64_t periodGreater = 0;
        int64_t less = MaximalSuffix(false, periodLess);
        int64_t greater = MaximalSuffix(true, periodGreater);
        if (less > greater) {
            critical_ = less;
            period_ = periodLess;
        } else {
            critical_ = greater;
            period_ = periodGreater;
        }
        periodic_ = true;
        for (int64_t i = 0; i <= critical_; ++i) {
            if (i + period_ >= size_ || pattern_[i] != pattern_[i + period_]) {
                periodic_ = false;
                break;
            }
        }
        if (!periodic_) {
            period_ = std::max(critical_ + 1, size_ - critical_ - 1) + 1;
        }
    }

    // First occurrence starting in [from, textSize - patternSize], or -1.
    template <typename Text>
    int64_t Find(const Text& text, int64_t textSize, int64_t from) const
    {
        int64_t j = from;
        int64_t memory = -1; // prefix of the pattern known to match at j (periodic case)
        while (j <= textSize - size_) {
            int64_t i = std::max(critical_, memory) + 1;
            while (i < size_ && pattern_[i] == text[i + j]) {
                ++i;
            }
            if (i < size_) {
                j += i - critical_;
                memory = -1;
                continue;
            }
            i = critical_;
            while (i > memory && pattern_[i] == text[i + j]) {
                --i;
            }
            if (i <= memory) {
                return j;
            }
            j += period_;
            memory = periodic_ ? size_ - period_ - 1 : -1;
        }
        return -1;
    }

private:
    // Start of the maximal suffix for the byte order (reversed when greater) and its period.
    int64_t MaximalSuffix(bool greater, int64_t& period) const
    {
        int64_t start = -1;
        int64_t j = 0;
        int64_t k = 1;
        period = 1;
        while (j + k < size_) {
            uint8_t a = pattern_[j + k];
            uint8_t b = pattern_[start + k];
            bool advance = greater ? a > b : a < b;
            if (advance) {
                j += k;
                k = 1;
                period = j - start;
            } else if (a == b) {
                if (k != period) {
                    ++k;
                } else {
                    j += period;
                    k = 1;
                }
            } else {
                start = j;
                j = start + 1;
                k = 1;
                period = 1;
            }
        }
        return start;
    }

    Bytes pattern_;
    int64_t size_;
    int64_t critical_ = 0;
    int64_t period_ = 1;
    bool periodic_ = false;
};

} // namespace Quorvel::Core
