// FixedCString: copies through the bounds-checked memcpy_s; failures abort.
#include "runtime/src/fixed_cstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "edgeguard/edgeguard.h"

namespace VorneRuntime {

namespace {

// Builds and copies bounded texts in three steps: check the length against CAPACITY, let CopyInto
// copy and terminate the bytes, then store the length. Copies use the stored length instead of
// measuring the text again. Fail does not return, so no caller goes on with a partly copied text.
[[noreturn]] void Fail(const char* message)
{
    fputs(message, stderr);
    fflush(stderr);
    abort();
}

// Copies `n` bytes (n <= CAPACITY already checked) and terminates them.
void CopyInto(char* buffer, const char* text, size_t n, const char* failure)
{
    if (n != 0 && memcpy_s(buffer, FixedCString::CAPACITY, text, n) != 0) {
        Fail(failure);
    }
    // At n == 2048 this writes the last byte of str, which has CAPACITY + 1 bytes.
    buffer[n] = '\0';
}

} // namespace

FixedCString::FixedCString(const char* text)
{
    if (text == nullptr) {
        return;
    }
    size_t n = strlen(text);
    if (n > CAPACITY) {
        Fail("FixedCString::Init failed");
    }
    CopyInto(str, text, n, "FixedCString::FixedCString memcpy_s failed");
    length = n;
}

FixedCString::FixedCString(const FixedCString& other)
{
    if (other.length > CAPACITY) {
        Fail("FixedCString::Init failed");
    }
    CopyInto(str, other.str, other.length, "FixedCString::FixedCString memcpy_s failed");
    length = other.length;
}

FixedCString& FixedCString::operator=(const FixedCString& other)
{
    // Self-assignment would hand memcpy_s overlapping buffers, which it does not allow.
    if (this == &other) {
        return *this;
    }
    if (other.length > CAPACITY) {
        Fail("FixedCString::Init failed");
    }
    CopyInto(str, other.str, other.length, "FixedCString::operator= memcpy_s failed");
    length = other.length;
    return *this;
}

} // namespace VorneRuntime
