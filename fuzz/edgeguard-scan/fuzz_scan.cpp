// libFuzzer target of the scanning engines and the destination clearing (narrow and wide,
// string and stream sources), with the printf format check on the same format.
//
// Input: byte 0 selects the mode (bit 0 wide, bit 1 stream source, bit 2 clear instead of
// scan), byte 1 seeds the destination sizes, then the format up to the first zero byte, then
// the text to scan. The format is parsed with the engine's own parser to learn which argument
// slots are pointers and which are sizes; every destination is its own exact-size allocation,
// so any write past a size is caught by the address sanitizer. The slots are passed as
// uintptr_t values: on x86-64, the only fuzzing host, pointers and sizes travel alike.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/edgeguard/brindle_engines.h"
#include "platform/edgeguard/print_format_check.h"
#include "platform/edgeguard/scan_format.h"
#include "tests/support/edgeguard_calls.h"

using namespace Quorvel::Edgeguard;

namespace {

constexpr size_t kSlots = 16;

struct Arguments {
    std::vector<std::unique_ptr<unsigned char[]>> buffers;
    uintptr_t slots[kSlots] = {};
};

// Keeps the format up to the last conversion whose arguments fit into the slots, and gives
// every destination its buffer.
template <class CharT>
void Prepare(std::vector<CharT>& format, unsigned seed, Arguments& args)
{
    size_t used = 0;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != CharT('%'))
            continue;
        ScanSpec<CharT> spec;
        const CharT* next = ParseScanSpec(&format[i + 1], spec);
        if (next == nullptr)
            return;
        size_t end = static_cast<size_t>(next - format.data());
        if (spec.conv == CharT('%') || spec.suppress) {
            i = end - 1;
            continue;
        }
        bool text = IsTextConversion(spec.conv);
        if (used + (text ? 2 : 1) > kSlots) {
            format[i] = CharT(0);
            return;
        }
        size_t elements = text ? (seed + 7 * used) % 33 : 0;
        size_t elementSize = spec.length == LengthModifier::L ? sizeof(wchar_t) : 1;
        size_t bytes = text ? elements * elementSize : sizeof(intmax_t);
        args.buffers.emplace_back(new unsigned char[bytes == 0 ? 1 : bytes]);
        args.slots[used++] = reinterpret_cast<uintptr_t>(args.buffers.back().get());
        if (text)
            args.slots[used++] = elements;
        i = end - 1;
    }
}

#define QV_FUZZ_SLOTS(a)                                                                                        \
    a.slots[0], a.slots[1], a.slots[2], a.slots[3], a.slots[4], a.slots[5], a.slots[6], a.slots[7], a.slots[8], \
        a.slots[9], a.slots[10], a.slots[11], a.slots[12], a.slots[13], a.slots[14], a.slots[15]

template <class CharT>
std::vector<CharT> Widen(const uint8_t* p, size_t n)
{
    std::vector<CharT> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(static_cast<CharT>(sizeof(CharT) > 1 && p[i] >= 0xf0 ? 0x2600 + p[i] : p[i]));
    return out;
}

template <class CharT>
void Run(unsigned mode, unsigned seed, const uint8_t* fmt, size_t fmtLen, const uint8_t* text, size_t textLen)
{
    std::vector<CharT> format = Widen<CharT>(fmt, fmtLen);
    format.push_back(CharT(0));
    (void)PrintFormatAccepted(format.data());
    Arguments args;
    Prepare(format, seed, args);
    constexpr bool wide = sizeof(CharT) > 1;
    if (mode & 4) {
        if constexpr (wide)
            QvTest::ClearWide(format.data(), QV_FUZZ_SLOTS(args));
        else
            QvTest::Clear(format.data(), QV_FUZZ_SLOTS(args));
        return;
    }
    BrindleInputSource source = {};
    std::vector<CharT> input = Widen<CharT>(text, textLen);
    FILE* stream = nullptr;
    if (mode & 2) {
        // A real file: glibc's memory streams cannot be read wide.
        stream = tmpfile();
        if (stream == nullptr)
            return;
        fwrite(text, 1, textLen, stream);
        rewind(stream);
        source.kind = BRINDLE_SOURCE_STREAM;
        source.stream = stream;
    } else {
        source.kind = BRINDLE_SOURCE_STRING;
        source.text = input.data();
        source.textBytes = input.size() * sizeof(CharT);
    }
    if constexpr (wide)
        QvTest::ScanSourceWide(&source, format.data(), QV_FUZZ_SLOTS(args));
    else
        QvTest::ScanSource(&source, format.data(), QV_FUZZ_SLOTS(args));
    if (stream != nullptr)
        fclose(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    unsigned mode = data[0];
    unsigned seed = data[1];
    const uint8_t* fmt = data + 2;
    const uint8_t* zero = static_cast<const uint8_t*>(memchr(fmt, 0, size - 2));
    size_t fmtLen = zero != nullptr ? static_cast<size_t>(zero - fmt) : size - 2;
    const uint8_t* text = fmt + fmtLen + (zero != nullptr ? 1 : 0);
    size_t textLen = size - static_cast<size_t>(text - data);
    if (mode & 1)
        Run<wchar_t>(mode, seed, fmt, fmtLen, text, textLen);
    else
        Run<char>(mode, seed, fmt, fmtLen, text, textLen);
    return 0;
}
