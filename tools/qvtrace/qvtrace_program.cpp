// The qvtrace program: reads a trace stream from a file or standard input and prints its
// records, a summary, or the verdict of --check. A fault in the stream is one line on standard
// error with its byte offset, and exit status 1.
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <vector>

#include "tools/qvtrace/trace_sinks.h"

namespace Quorvel::QvTrace {

namespace {

// Parses the arguments, loads the whole input into memory, and passes it to DecodeStream with the
// sink that fits the mode. The exit status is 0 for success or help, 1 for an unreadable input or
// a fault in the stream, and 2 for wrong usage.
constexpr const char* USAGE = "usage: qvtrace [--summary | --check] [FILE | -]\n";

enum class Mode { LINES, SUMMARY, CHECK };

bool ReadAll(FILE* in, std::vector<uint8_t>& bytes)
{
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), in)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return ferror(in) == 0;
}

} // namespace

int RunQvTrace(int argc, const char* const* argv, FILE* in, FILE* out, FILE* err)
{
    Mode mode = Mode::LINES;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--summary" || arg == "--check") {
            // LINES doubles as "no mode chosen yet", so a second mode flag is refused, even the
            // same one repeated.
            if (mode != Mode::LINES) {
                fputs(USAGE, err);
                return 2;
            }
            mode = arg == "--summary" ? Mode::SUMMARY : Mode::CHECK;
        } else if (arg == "--help" || arg == "-h") {
            fputs(USAGE, out);
            // A lone "-" has size 1 and passes as a path; a second path is refused.
            return 0;
        } else if ((arg.size() > 1 && arg[0] == '-') || path != nullptr) {
            fputs(USAGE, err);
            return 2;
        } else {
            path = argv[i];
        }
    }
    const bool fromStdin = path == nullptr || std::string_view(path) == "-";
    FILE* file = fromStdin ? in : fopen(path, "rb");
    // String records are views into this buffer, so it must stay alive and unchanged while a sink
    // decodes.
    std::vector<uint8_t> bytes;
    bool read = file != nullptr && ReadAll(file, bytes);
    // Saved before fclose, which may overwrite errno.
    int savedErrno = errno;
    if (file != nullptr && !fromStdin) {
        fclose(file);
    }
    if (!read) {
        fprintf(err, "qvtrace: cannot read %s: %s\n", fromStdin ? "standard input" : path, strerror(savedErrno));
        return 1;
    }
    Status status;
    if (mode == Mode::LINES) {
        LinePrinter printer(out);
        status = DecodeStream(bytes, printer);
    } else if (mode == Mode::SUMMARY) {
        Summary summary;
        status = DecodeStream(bytes, summary);
        // A summary is printed only for a stream that decoded to its end, never for a partial one.
        if (status.ok) {
            summary.Print(out);
        }
    } else {
        StreamChecker checker;
        status = DecodeStream(bytes, checker);
        if (status.ok) {
            fprintf(out, "%s\n", checker.Verdict().c_str());
        }
    }
    // Flushing first keeps the output ahead of the error line when both go to the same place.
    fflush(out);
    if (!status.ok) {
        fprintf(err, "qvtrace: byte %" PRIu64 ": %s\n", status.offset, status.message.c_str());
        return 1;
    }
    return 0;
}

} // namespace Quorvel::QvTrace
