// std.core's protocol calls, UTF-8 validation and wyhash side by side with their peers:
//  - an interface call through the table cache, through the runtime's lookup, and a plain indirect
//    call of the same function;
//  - checkInvalid against a per-rune byte loop, a table automaton and an mbrtowc loop (C.UTF-8),
//    each shown first to find the same first fault;
//  - wyhash against an FNV-1a byte loop and XXH3_64bits.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "std/core/hashable.h"
#include "std/core/string_common.h"

namespace BenchValues {

using namespace Quorvel::Core;

// Two classes implementing Hashable, for monomorphic and alternating receivers.
QV_CLASS_FORWARD(CellA, "bench:CellA");
struct CellA : Object {
    Int64 value;
    void init(Int64 v) { value = v; }
    // The runtime's method tables hold plain function pointers, so the receiver comes in as
    // Object* and is cast back without a check: self must be a CellA or a class derived from it.
    static Int64 hashCodeImpl(Object* self) { return static_cast<CellA*>(self)->value; }
};
QV_CLASS_FORWARD(CellB, "bench:CellB");
// Inherits value and init from CellA. The added 1 gives the two classes different results and
// function bodies, so for value 3 a CellA hashes to 3 and a CellB to 4.
struct CellB : CellA {
    static Int64 hashCodeImpl(Object* self) { return static_cast<CellA*>(self)->value + 1; }
};

constexpr Hashable::Methods kAAsHashable = {&CellA::hashCodeImpl};
constexpr Hashable::Methods kBAsHashable = {&CellB::hashCodeImpl};
QV_DEFINE_CLASS(CellA, Object, QV_MTABLE(CellA, Hashable, kAAsHashable));
QV_DEFINE_CLASS(CellB, CellA, QV_MTABLE(CellB, Hashable, kBAsHashable));

} // namespace BenchValues

namespace {

using namespace Quorvel::Core;
using BenchValues::CellA;
using BenchValues::CellB;

constexpr int kCells = 1024;

// With alternate set, odd indexes hold a CellB and even ones a CellA, so the receiver's class
// changes at every call; otherwise all are CellA. The values run from 0 to 1023 either way.
std::vector<Object*> Cells(bool alternate)
{
    std::vector<Object*> cells;
    for (int i = 0; i < kCells; ++i) {
        cells.push_back(alternate && i % 2 == 1 ? static_cast<Object*>(New<CellB>(Int64{i})) : New<CellA>(Int64{i}));
    }
    return cells;
}

// state.range(0): 1 for alternating receivers of two classes.
void BM_ProtocolCallCached(benchmark::State& state)
{
    // Built ahead of the loop, so the allocations stay out of the timing.
    const std::vector<Object*> cells = Cells(state.range(0) == 1);
    for (auto _ : state) {
        Int64 sum = 0;
        for (Object* c : cells) {
            sum += Hashable::hashCode(c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ProtocolCallCached)->Arg(0)->Arg(1);

void BM_ProtocolCallRuntimeLookup(benchmark::State& state)
{
    const std::vector<Object*> cells = Cells(state.range(0) == 1);
    // Fetched once, so that the timed loop pays for the table lookup alone and not for finding the
    // interface's type.
    TypeInfo* hashable = TypeInfoOfClass<Hashable>();
    for (auto _ : state) {
        Int64 sum = 0;
        for (Object* c : cells) {
            // The lookup repeats for every object and its result is used unchecked, so each
            // receiver must be of a class that registers a Hashable table, as both cells do.
            auto* methods = static_cast<const Hashable::Methods*>(
                static_cast<const void*>(QV_VCC_GetMTable(c->typeInfo, hashable)));
            sum += methods->hashCode(c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_ProtocolCallRuntimeLookup)->Arg(0)->Arg(1);

// The same implementations called through a function pointer per object, no lookup.
void BM_PlainIndirectCall(benchmark::State& state)
{
    const std::vector<Object*> cells = Cells(state.range(0) == 1);
    std::vector<Int64 (*)(Object*)> functions;
    for (Object* c : cells) {
        // The class test happens here, outside the timing; the loop then only loads a pointer and
        // calls it.
        functions.push_back(c->typeInfo == TypeInfoOfClass<CellB>() ? &CellB::hashCodeImpl : &CellA::hashCodeImpl);
    }
    for (auto _ : state) {
        Int64 sum = 0;
        for (int i = 0; i < kCells; ++i) {
            // Makes the compiler treat the pointer as unknown, so it can't inline the target or
            // turn the call into a direct one.
            benchmark::DoNotOptimize(functions[static_cast<size_t>(i)]);
            sum += functions[static_cast<size_t>(i)](cells[static_cast<size_t>(i)]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_PlainIndirectCall)->Arg(0)->Arg(1);

// ---- UTF-8 validation ----

enum TextKind { kAscii, kMixed, kFourByte };

// Valid text of about n bytes, ending with a fault (a lone continuation byte) after the last
// whole piece, so every validator walks it all and reports the same index.
std::vector<UInt8> Text(TextKind kind, size_t n)
{
    // Indexed by TextKind, so the order must match the enumerators. The second literal is split
    // after \x9F because the following "e" would otherwise be read as another hex digit of the
    // escape.
    const char* pieces[] = {"The quick brown fox jumps over the lazy dog. ",
                            "Gr\xC3\xBC\xC3\x9F"
                            "e, na\xC3\xAFve caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E "
                            "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 ok ",
                            "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89\xF0\x90\x8D\x88\xF0\x9F\x91\x8D"};
    const std::string piece = pieces[kind];
    std::vector<UInt8> text;
    // The strict comparison leaves room for the faulty byte, so the result never exceeds n. For
    // kFourByte the piece is 16 bytes: with n = 4096 the loop stops at 4080, and the fault lands
    // at index 4080 of 4081 bytes.
    while (text.size() + piece.size() < n) {
        text.insert(text.end(), piece.begin(), piece.end());
    }
    text.push_back(0x80);
    return text;
}

RawArray<UInt8>* Storage(const std::vector<UInt8>& bytes)
{
    RawArray<UInt8>* raw = NewRawArray<UInt8>(static_cast<Int64>(bytes.size()));
    std::memcpy(raw->Elements(), bytes.data(), bytes.size());
    return raw;
}

// The first fault index, a rune at a time: lead, length, continuation bytes, the ranges.
size_t PerRuneLoop(const UInt8* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const UInt8 b = p[i];
        size_t len;
        // The smallest code point that needs this length; anything below it is an overlong
        // encoding.
        UInt32 min;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, min = 0x10000;
        } else {
            return i;
        }
        // A sequence cut off by the end is a fault at its lead byte. Testing this first also keeps
        // the reads of p[i + k] inside the input.
        if (n - i < len) {
            return i;
        }
        // The shift leaves the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for
        // lengths 2, 3 and 4. E6 97 A5 gives 6, then 0x197, then 0x65E5.
        UInt32 code = b & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return i;
            }
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Catches what the byte patterns alone let through: E0 80 80 decodes to 0, below 0x800; ED
        // A0 80 is the surrogate 0xD800; F4 90 80 80 is 0x110000, past the last code point.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return i;
        }
        i += len;
    }
    return n;
}

// A table automaton: byte classes and a transition table (states: 0 accept, 12 reject).
struct Dfa {
    UInt8 classOf[256];
    // Nine states by twelve byte classes, stored row by row: the entry for a state and a class is
    // at state * 12 + class.
    UInt8 next[9 * 12];

    Dfa()
    {
        for (int b = 0; b < 256; ++b) {
            // Continuation bytes fall into three classes (80-8F, 90-9F, A0-BF) because some leads
            // restrict the second byte. Class 8 holds bytes that are never valid. The order of the
            // tests matters: E0 and ED must be picked out before the general three-byte leads.
            classOf[b] = b < 0x80 ? 0
                : b < 0x90        ? 1
                : b < 0xA0        ? 9
                : b < 0xC0        ? 7
                : b < 0xC2        ? 8
                : b < 0xE0        ? 2
                : b == 0xE0       ? 10
                : b == 0xED       ? 4
                : b < 0xF0        ? 3
                : b == 0xF0       ? 11
                : b < 0xF4        ? 6
                : b == 0xF4       ? 5
                                  : 8;
        }
        // states: 0 start, 1 one tail, 2 two tails, 3 three tails, 4 E0, 5 ED, 6 F0, 7 F4, 8 reject
        for (UInt8& s : next) {
            // Everything rejects by default, so only the permitted transitions need to be set
            // below.
            s = 8;
        }
        auto set = [&](int state, int cls, int to) { next[state * 12 + cls] = static_cast<UInt8>(to); };
        set(0, 0, 0), set(0, 2, 1), set(0, 3, 2), set(0, 10, 4), set(0, 4, 5), set(0, 11, 6), set(0, 6, 3),
            set(0, 5, 7);
        // Ordinary tails accept any continuation byte and count down to state 0: E6 97 A5 goes
        // through states 2, 1, 0. The special leads set after this loop narrow the second byte: E0
        // needs A0-BF and F0 90-BF (no overlong forms), ED 80-9F (no surrogates), F4 80-8F
        // (nothing above 0x10FFFF).
        for (int cls : {1, 9, 7}) {
            set(1, cls, 0), set(2, cls, 1), set(3, cls, 2);
        }
        set(4, 7, 1), set(5, 1, 1), set(5, 9, 1), set(6, 9, 2), set(6, 7, 2), set(7, 1, 2);
    }

    size_t FirstFault(const UInt8* p, size_t n) const
    {
        int state = 0;
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (state == 0) {
                // State 0 means a new character begins here. Remembering its position lets a fault
                // found at a later byte be reported at the lead, as PerRuneLoop does.
                start = i;
            }
            state = next[state * 12 + classOf[p[i]]];
            if (state == 8) {
                return start;
            }
        }
        // Ending in another state means the last character is incomplete, which is a fault at its
        // start.
        return state == 0 ? n : start;
    }
};

// Decodes by the current LC_CTYPE locale, so the caller must have selected a UTF-8 one.
size_t MbrtowcLoop(const UInt8* p, size_t n)
{
    std::mbstate_t st{};
    size_t i = 0;
    while (i < n) {
        wchar_t wc;
        const size_t r = std::mbrtowc(&wc, reinterpret_cast<const char*>(p + i), n - i, &st);
        // -1 is an invalid sequence and -2 one that the input ends too early to complete; both
        // count as a fault at i.
        if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
            return i;
        }
        // mbrtowc returns 0 for a decoded NUL character, which still takes up one byte; without
        // this case the loop would never advance past it.
        i += r == 0 ? 1 : r;
    }
    return n;
}

// Each validator finds the fault at the same index before its figure counts.
void CheckSameFault(benchmark::State& state, const std::vector<UInt8>& text, size_t found)
{
    const size_t expected = text.size() - 1;
    if (found != expected) {
        // Once an error is set, the benchmark's timing loop runs no iterations, so RunValidation
        // needs no early return after the check.
        state.SkipWithError("the validator finds another first fault");
    }
}

const Dfa& TheDfa()
{
    // Built on first use, which is the untimed check in RunValidation, so filling the table never
    // enters the measurement.
    static const Dfa dfa;
    return dfa;
}

template <typename Validate>
void RunValidation(benchmark::State& state, Validate validate)
{
    const auto kind = static_cast<TextKind>(state.range(0));
    const std::vector<UInt8> text = Text(kind, static_cast<size_t>(state.range(1)));
    RawArray<UInt8>* storage = Storage(text);
    CheckSameFault(state, text, validate(storage, text));
    for (auto _ : state) {
        benchmark::DoNotOptimize(validate(storage, text));
    }
    // Counts the real length of the text, which can be somewhat less than the requested size.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_CheckInvalid(benchmark::State& state)
{
    RunValidation(state, [](RawArray<UInt8>* s, const std::vector<UInt8>& t) {
        return static_cast<size_t>(findUtf8Fault(s, 0, static_cast<Int64>(t.size())).index);
    });
}
void BM_PerRuneLoop(benchmark::State& state)
{
    RunValidation(state,
                  [](RawArray<UInt8>* s, const std::vector<UInt8>& t) { return PerRuneLoop(s->Elements(), t.size()); });
}
void BM_TableDfa(benchmark::State& state)
{
    RunValidation(state, [](RawArray<UInt8>* s, const std::vector<UInt8>& t) {
        return TheDfa().FirstFault(s->Elements(), t.size());
    });
}
void BM_Mbrtowc(benchmark::State& state)
{
    // Changes the locale of the whole process. Without it mbrtowc would decode by another
    // character set, so a failure ends the benchmark here.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        state.SkipWithError("no C.UTF-8 locale");
        return;
    }
    RunValidation(state,
                  [](RawArray<UInt8>* s, const std::vector<UInt8>& t) { return MbrtowcLoop(s->Elements(), t.size()); });
}

void ValidationArgs(benchmark::internal::Benchmark* b)
{
    for (int kind : {kAscii, kMixed, kFourByte}) {
        for (int size : {4096, 1 << 20}) {
            b->Args({kind, size});
        }
    }
}
BENCHMARK(BM_CheckInvalid)->Apply(ValidationArgs);
BENCHMARK(BM_PerRuneLoop)->Apply(ValidationArgs);
BENCHMARK(BM_TableDfa)->Apply(ValidationArgs);
BENCHMARK(BM_Mbrtowc)->Apply(ValidationArgs);

// ---- Hashing ----

UInt64 Fnv1a(const UInt8* p, size_t n)
{
    UInt64 h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < n; ++i) {
        // Each step needs the previous h, so the bytes are handled strictly one after another; the
        // product wraps modulo 2^64.
        h = (h ^ p[i]) * 0x100000001b3ULL;
    }
    return h;
}

template <typename Hash>
void RunHash(benchmark::State& state, Hash hash)
{
    const auto n = static_cast<size_t>(state.range(0));
    // One byte more than is hashed, because the hash starts at element 1 and reads up to index n.
    // The input therefore begins one byte past the start of the array's elements.
    std::vector<UInt8> bytes(n + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<UInt8>(i * 131 + 7);
    }
    RawArray<UInt8>* storage = Storage(bytes);
    for (auto _ : state) {
        // The compiler must assume that the pointer and the bytes behind it may have changed, so
        // it can't compute the hash once and reuse it for every iteration.
        benchmark::DoNotOptimize(storage);
        benchmark::DoNotOptimize(hash(storage->Elements() + 1, n));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_Wyhash(benchmark::State& state)
{
    RunHash(state, [](const UInt8* p, size_t n) { return wyhash(p, static_cast<Int64>(n), 0); });
}
void BM_Fnv1a(benchmark::State& state)
{
    RunHash(state, [](const UInt8* p, size_t n) { return Fnv1a(p, n); });
}
void BM_Xxh3(benchmark::State& state)
{
    RunHash(state, [](const UInt8* p, size_t n) { return XXH3_64bits(p, n); });
}

void HashArgs(benchmark::internal::Benchmark* b)
{
    // Lengths from 3 bytes to 1 MiB; the neighbours 16 and 17, and 48 and 49, make a jump in cost
    // between adjacent lengths visible.
    for (int n : {3, 4, 8, 16, 17, 48, 49, 97, 1024, 1 << 20}) {
        b->Arg(n);
    }
}
BENCHMARK(BM_Wyhash)->Apply(HashArgs);
BENCHMARK(BM_Fnv1a)->Apply(HashArgs);
BENCHMARK(BM_Xxh3)->Apply(HashArgs);

} // namespace

BENCHMARK_MAIN();
