// A text of at most 2048 bytes held in place, for paths where allocating is not wanted. A longer
// text, or a copy that fails, ends the process with a line on standard error.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime {

class FixedCString {
public:
    static constexpr size_t CAPACITY = 2048;

    FixedCString() = default;
    // Null stays empty; more than CAPACITY bytes abort with "FixedCString::Init failed".
    explicit FixedCString(const char* text);
    FixedCString(const FixedCString& other);
    FixedCString& operator=(const FixedCString& other);
    ~FixedCString() = default;

    size_t Length() const { return length; }
    const char* Str() const { return str; }

private:
    char str[CAPACITY + 1] = {};
    uint64_t length = 0;
};

} // namespace VorneRuntime
