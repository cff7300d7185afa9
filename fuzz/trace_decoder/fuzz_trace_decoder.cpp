// Fuzz target: the bytes are a trace stream; it is decoded into lines, a summary and a check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/qvtrace/trace_sinks.h"

using namespace Quorvel::QvTrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FILE* sink = fopen("/dev/null", "w");
    // A copy of exactly `size` bytes, so that reads past the end are caught.
    const std::vector<uint8_t> stream(data, data + size);
    {
        LinePrinter printer(sink);
        (void)DecodeStream(stream, printer);
    }
    Summary summary;
    if (DecodeStream(stream, summary).ok) {
        summary.Print(sink);
    }
    StreamChecker checker;
    if (DecodeStream(stream, checker).ok) {
        (void)checker.Verdict();
    }
    return 0;
}
