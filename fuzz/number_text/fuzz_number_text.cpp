// Fuzzer of the number parsers: the first byte picks a base, the rest is the text (cut at its
// first zero byte, as the C conversions read it). QV_STRTOD must agree with strtod_l on whether
// the whole text is a number.
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "std/native/floatparse.h"
#include "utils/FloatFormat.h"
#include "utils/StdUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    const int base = data[0] % 38;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(strlen(text.c_str()));

    char* end = nullptr;
    strtod_l(text.c_str(), &end, c);
    double* cell = QV_STRTOD(text.c_str());
    if ((cell != nullptr) != (*end == '\0')) {
        abort();
    }
    free(cell);

    Quorvel::Stoi(text, base);
    Quorvel::Stol(text, base);
    Quorvel::Stoul(text, base);
    Quorvel::Stoll(text, base);
    Quorvel::Stoull(text, base);
    auto narrow = Quorvel::Stoui(text, base);
    auto wide = Quorvel::Stoul(text, base);
    if (narrow && (!wide || *wide != *narrow)) {
        abort();
    }
    Quorvel::Stod(text);
    Quorvel::Stold(text);
    Quorvel::FloatFormat::IsUnderFlowFloat(text);
    return 0;
}
