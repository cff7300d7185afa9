// QV_STRTOD: strtod_l in a "C" numeric locale made once per process.
#include "std/native/floatparse.h"

#include <sched.h>
#include <stdlib.h>

#include <atomic>

namespace Quorvel::Native {

namespace {

// Parses a whole text as a double under a "C" numeric locale shared by the process. The first
// caller moves the state from 0 to 1, creates the locale and stores 2, while others yield until
// then, so cLocale is read only after that store.
std::atomic<int> localeInitState{0};
locale_t cLocale = nullptr;

} // namespace

locale_t StrtodLocale()
{
    int state = localeInitState.load(std::memory_order_acquire);
    if (state == 0 && localeInitState.compare_exchange_strong(state, 1, std::memory_order_acq_rel)) {
        // A failed newlocale leaves null here and the state still reaches 2: creation is not
        // retried, and parsing falls back to strtod.
        cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
        localeInitState.store(2, std::memory_order_release);
    }
    while (localeInitState.load(std::memory_order_acquire) == 1) {
        sched_yield();
    }
    return cLocale;
}

int StrtodLocaleState()
{
    return localeInitState.load(std::memory_order_acquire);
}

double* ParseFloat64Text(const char* text, locale_t locale)
{
    if (text == nullptr) {
        return nullptr;
    }
    char* end = nullptr;
    double value = locale != static_cast<locale_t>(0) ? strtod_l(text, &end, locale) : strtod(text, &end);
    // "1.5x" leaves end on 'x' and gives null; "" leaves it on the terminator and gives 0.0.
    if (end == nullptr || *end != '\0') {
        return nullptr;
    }
    auto* cell = static_cast<double*>(malloc(sizeof(double)));
    if (cell != nullptr) {
        *cell = value;
    }
    return cell;
}

} // namespace Quorvel::Native

double* QV_STRTOD(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    return Quorvel::Native::ParseFloat64Text(text, Quorvel::Native::StrtodLocale());
}
