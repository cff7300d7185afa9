// Number text and display width against their peers; every pair works on the same inputs.
#include <benchmark/benchmark.h>
#include <utf8proc.h>

#include <locale.h>
#include <stdlib.h>
#include <wchar.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "std/native/floatparse.h"
#include "utils/StdUtils.h"
#include "utils/UnicodeWidth.h"

namespace {

// Parsers of decimal text and lookups of character width are timed over fixed input tables. Each
// table is built once, on first use, from a fixed seed or a plain counter, so every competitor
// sees the same values in the same order. The loops walk a table by index and wrap around at its
// end, and results pass through DoNotOptimize so that the conversions are not removed. Table
// building happens before the timed loop.
constexpr size_t INPUTS = 1024;
// Code points of the width benchmarks: a power of two, so that picking the next one is a mask.
constexpr size_t POINTS = 4 * INPUTS;

// Decimal texts as programs write them: a few digits with a point, some with an exponent.
const std::vector<std::string>& FloatTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(1);
        std::vector<std::string> t;
        for (size_t i = 0; i < INPUTS; ++i) {
            std::string s = std::to_string(random() % 100000);
            s += "." + std::to_string(random() % 1000000);
            if (i % 4 == 0) {
                // The cast to int comes before the subtraction, which would otherwise wrap in
                // unsigned arithmetic: a remainder of 5 gives e-25, and the range is -30 to 30.
                s += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
            }
            // Signs and exponents overlap on every twelfth text, so all four combinations occur.
            if (i % 3 == 0) {
                s.insert(s.begin(), '-');
            }
            t.push_back(s);
        }
        return t;
    }();
    return texts;
}

const std::vector<std::string>& IntegerTexts()
{
    static const std::vector<std::string> texts = [] {
        std::mt19937 random(2);
        std::vector<std::string> t;
        for (size_t i = 0; i < INPUTS; ++i) {
            // The random shift of 0 to 30 bits varies the digit count: a shift of 30 leaves 0 to
            // 3, while a shift of 0 keeps all 32 bits, and the cast turns values with the top bit
            // set negative. Every text therefore fits an int.
            t.push_back(std::to_string(static_cast<int>(random() >> (random() % 31))));
        }
        return t;
    }();
    return texts;
}

const std::vector<std::string>& JunkTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (size_t i = 0; i < INPUTS; ++i) {
            // Gives "abc0", "x1", "abc2" and so on: no text starts with a digit, so each
            // conversion fails at its first character.
            t.push_back(std::string(i % 2 ? "x" : "abc") + std::to_string(i));
        }
        return t;
    }();
    return texts;
}

locale_t CLocale()
{
    // Created once and kept, so the strtod_l loop does not pay for it. Only the numeric category
    // matters here: it fixes the decimal point as '.', whatever the process locale is.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return c;
}

void BM_Strtod_Quorvel(benchmark::State& state)
{
    const auto& texts = FloatTexts();
    size_t i = 0;
    for (auto _ : state) {
        double* cell = QV_STRTOD(texts[i++ % INPUTS].c_str());
        benchmark::DoNotOptimize(*cell);
        // The result arrives in a heap cell owned by the caller, so an allocation and a free are
        // part of each measured conversion.
        free(cell);
    }
}
BENCHMARK(BM_Strtod_Quorvel);

void BM_Strtod_StrtodL(benchmark::State& state)
{
    const auto& texts = FloatTexts();
    locale_t c = CLocale();
    size_t i = 0;
    for (auto _ : state) {
        char* end;
        double value = strtod_l(texts[i++ % INPUTS].c_str(), &end, c);
        benchmark::DoNotOptimize(value);
        // Includes the check that the whole text was consumed.
        benchmark::DoNotOptimize(*end == '\0');
    }
}
BENCHMARK(BM_Strtod_StrtodL);

using Texts = const std::vector<std::string>& (*)();

// The table is a template argument, so one body serves both the successful conversions and the
// failing ones.
template <Texts texts>
void BM_Stoi_Quorvel(benchmark::State& state)
{
    const auto& t = texts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quorvel::Stoi(t[i++ % INPUTS]));
    }
}
BENCHMARK(BM_Stoi_Quorvel<IntegerTexts>)->Name("BM_Stoi_Quorvel");
BENCHMARK(BM_Stoi_Quorvel<JunkTexts>)->Name("BM_StoiFailure_Quorvel");

void BM_Stod_Quorvel(benchmark::State& state)
{
    const auto& texts = FloatTexts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quorvel::Stod(texts[i++ % INPUTS]));
    }
}
BENCHMARK(BM_Stod_Quorvel);

// Fixes the base at 10 so that strtol fits the two-argument convert parameter of BM_CConversion, a
// shape strtod already has.
long StrtolDecimal(const char* text, char** end)
{
    return strtol(text, end, 10);
}

// The C conversion with the checks a caller makes: something read, no range error.
template <typename Value, Texts texts, Value (*convert)(const char*, char**)>
void BM_CConversion(benchmark::State& state)
{
    const auto& t = texts();
    size_t i = 0;
    for (auto _ : state) {
        const char* text = t[i++ % INPUTS].c_str();
        char* end;
        // The C functions set errno on a range error but do not clear it on success, so an old
        // value would look like a failure.
        errno = 0;
        Value value = convert(text, &end);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(end != text && errno == 0);
    }
}
BENCHMARK(BM_CConversion<long, IntegerTexts, StrtolDecimal>)->Name("BM_Stoi_Strtol");
BENCHMARK(BM_CConversion<double, FloatTexts, strtod>)->Name("BM_Stod_Strtod");

template <typename Value, Texts texts>
void BM_FromChars(benchmark::State& state)
{
    const auto& t = texts();
    size_t i = 0;
    for (auto _ : state) {
        const std::string& text = t[i++ % INPUTS];
        Value value = 0;
        // from_chars takes an explicit end and reports errors in its result instead of errno. It
        // accepts a leading '-' but neither '+' nor spaces, which these tables do not contain.
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(result.ec);
    }
}
BENCHMARK(BM_FromChars<int, IntegerTexts>)->Name("BM_Stoi_FromChars");
BENCHMARK(BM_FromChars<double, FloatTexts>)->Name("BM_Stod_FromChars");

void BM_StoiFailure_StdStoi(benchmark::State& state)
{
    const auto& texts = JunkTexts();
    size_t i = 0;
    for (auto _ : state) {
        // Every text throws, so this measures raising and catching the exception as well as the
        // failed parse.
        try {
            benchmark::DoNotOptimize(std::stoi(texts[i++ % INPUTS]));
        } catch (const std::invalid_argument&) {
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_StoiFailure_StdStoi);

// Code points as text has them: mostly ASCII and Latin, some Cyrillic, CJK, Hangul, symbols
// and emoji, and a share drawn from all of planes 0 to 2.
const std::vector<uint32_t>& CodePoints()
{
    static const std::vector<uint32_t> points = [] {
        std::mt19937 random(3);
        const uint32_t ranges[][2] = {{0x20, 0x7E},     {0xA0, 0x17F},    {0x400, 0x4FF},     {0x4E00, 0x9FFF},
                                      {0xAC00, 0xD7A3}, {0x2000, 0x2BFF}, {0x1F300, 0x1F6FF}, {0x0, 0x2FFFF}};
        std::vector<uint32_t> p;
        for (size_t i = 0; i < POINTS; ++i) {
            // The eight ranges are equally likely, whatever their size: about one point in eight
            // is printable ASCII.
            const auto& r = ranges[random() % std::size(ranges)];
            // Both bounds are inclusive, hence the + 1: 0x20 to 0x7E gives 95 values.
            uint32_t c = r[0] + random() % (r[1] - r[0] + 1);
            // Surrogates are not valid in UTF-8 text. Only the last range can produce them, as the
            // Hangul range ends at 0xD7A3.
            if (c >= 0xD800 && c <= 0xDFFF) {
                c = 'a';
            }
            p.push_back(c);
        }
        return p;
    }();
    return points;
}

void BM_CharWidth_LookupWidth(benchmark::State& state)
{
    const auto& points = CodePoints();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quorvel::Unicode::LookupWidth(points[i++ % POINTS], false));
    }
}
BENCHMARK(BM_CharWidth_LookupWidth);

void BM_CharWidth_Wcwidth(benchmark::State& state)
{
    // wcwidth follows the LC_CTYPE locale; under "C" it would not know the non-ASCII points. The
    // "C" locale is set again after the loop so that later benchmarks do not inherit this one.
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        state.SkipWithError("no C.UTF-8 locale");
        return;
    }
    const auto& points = CodePoints();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(wcwidth(static_cast<wchar_t>(points[i++ % POINTS])));
    }
    setlocale(LC_CTYPE, "C");
}
BENCHMARK(BM_CharWidth_Wcwidth);

void BM_CharWidth_Utf8proc(benchmark::State& state)
{
    const auto& points = CodePoints();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf8proc_charwidth(static_cast<utf8proc_int32_t>(points[i++ % POINTS])));
    }
}
BENCHMARK(BM_CharWidth_Utf8proc);

// The code points above as one UTF-8 text.
std::string Utf8Text()
{
    std::string text;
    for (uint32_t c : CodePoints()) {
        // Four bytes hold the longest UTF-8 sequence; n is the number actually used.
        utf8proc_uint8_t bytes[4];
        utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
        text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    }
    return text;
}

void BM_StrWidth_PerCodePoint(benchmark::State& state)
{
    const std::string text = Utf8Text();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Quorvel::Unicode::StrWidth(text, false));
    }
    // One iteration measures the whole text, so items are counted in code points, which allows
    // comparison with the per-character benchmarks.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CodePoints().size()));
}
BENCHMARK(BM_StrWidth_PerCodePoint);

} // namespace

BENCHMARK_MAIN();
