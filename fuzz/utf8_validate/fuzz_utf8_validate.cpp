// The UTF-8 fault walk over arbitrary bytes: the block path and the byte walk find the same first
// fault, the fault lies inside the range and is a real one (the bytes before it are well formed),
// and a valid range decodes rune by rune to its end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "std/core/string_common.h"
#include "std/core/utf8_sequence.h"

using namespace Quorvel::Core;

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Whether data[start, end) is a sequence of valid runes, each decoded and re-encoded alike.
bool WellFormed(const UInt8* p, Int64 start, Int64 end)
{
    for (Int64 i = start; i < end;) {
        const int n = Utf8::LeadClass(p[i]);
        if (n == 1) {
            ++i;
            continue;
        }
        if (n == 0 || n == 5 || end - i < n) {
            return false;
        }
        Utf8Fault::Kind kind = n == 2
            ? Utf8::SequenceFault<2>(p, i, end)
            : (n == 3 ? Utf8::SequenceFault<3>(p, i, end) : Utf8::SequenceFault<4>(p, i, end));
        if (kind != Utf8Fault::None) {
            return false;
        }
        const auto code = static_cast<UInt32>(n == 2 ? Utf8::Decode<2>(p, i)
                                                     : (n == 3 ? Utf8::Decode<3>(p, i) : Utf8::Decode<4>(p, i)));
        const int expected = code <= 0x7F ? 1 : (code <= 0x7FF ? 2 : (code <= 0xFFFF ? 3 : 4));
        Check(expected == n && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF));
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the window's start inside the storage (unaligned starts included).
    const Int64 prefix = size == 0 ? 0 : data[0] % 8;
    const Int64 n = size == 0 ? 0 : static_cast<Int64>(size - 1);
    std::vector<UInt8> storage(16 + static_cast<size_t>(prefix + n));
    auto* raw = reinterpret_cast<RawArray<UInt8>*>(storage.data());
    raw->length = prefix + n;
    if (n != 0) {
        std::memcpy(raw->Elements() + prefix, data + 1, static_cast<size_t>(n));
    }
    const Int64 end = prefix + n;
    const Utf8Fault fast = findUtf8Fault(raw, prefix, end);
    const Utf8Fault scalar = findUtf8FaultScalar(raw, prefix, end);
    Check(fast.kind == scalar.kind && fast.index == scalar.index && fast.byte == scalar.byte &&
          fast.width == scalar.width);
    if (fast.kind == Utf8Fault::None) {
        Check(WellFormed(raw->Elements(), prefix, end));
    } else {
        Check(fast.index >= prefix && fast.index < end && fast.byte == raw->Elements()[fast.index]);
        Check(WellFormed(raw->Elements(), prefix, fast.index));
        Check(!WellFormed(raw->Elements(), fast.index, end));
    }
    return 0;
}
