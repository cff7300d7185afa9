// Pure parsers of /proc contents.
#include "std/native/proc_parse.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "std/native/string_array.h"

namespace Quorvel::Native {

namespace {

// Turns raw bytes into tick counts, a boot time, or heap-allocated string arrays, without touching
// files itself. Numeric fields go through one bounded cursor that checks syntax and overflow as it
// advances. Zero-separated data is measured first and copied second, so each array is allocated
// once at its final size. Arrays start zero-filled, which keeps them null-closed even when a copy
// fails halfway and they must be released.
constexpr int kStateField = 3;
constexpr int kUserField = 14;
constexpr int kSystemField = 15;
constexpr int kStartField = 22;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bounded reading of one line of fields.
class FieldReader {
public:
    FieldReader(const char* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}

    // Skips blanks; false when there is nothing after them.
    bool SkipBlanks()
    {
        while (pos_ < size_ && IsBlank(data_[pos_])) {
            ++pos_;
        }
        return pos_ < size_;
    }

    // A run of non-blank bytes.
    bool Token()
    {
        size_t start = pos_;
        while (pos_ < size_ && !IsBlank(data_[pos_])) {
            ++pos_;
        }
        return pos_ > start;
    }

    // Decimal digits ending at a blank or the end; false on overflow.
    bool Unsigned(uint64_t* value)
    {
        size_t start = pos_;
        uint64_t result = 0;
        while (pos_ < size_ && IsDigit(data_[pos_])) {
            auto digit = static_cast<uint64_t>(data_[pos_] - '0');
            // Tests before multiplying, since unsigned arithmetic would wrap silently. With result
            // 1844674407370955161, a next digit of 5 gives exactly the 64-bit maximum and passes;
            // a 6 lowers the bound to ...160 and is refused.
            if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                return false;
            }
            result = result * 10 + digit;
            ++pos_;
        }
        *value = result;
        // Needs at least one digit and a clean end: "12 " passes, "12a" and "" fail. *value has
        // been written by then, so callers must look at the result first.
        return pos_ > start && (pos_ == size_ || IsBlank(data_[pos_]));
    }

    // An optional minus sign, then as Unsigned.
    bool Signed()
    {
        if (pos_ < size_ && data_[pos_] == '-') {
            ++pos_;
        }
        uint64_t ignored;
        return Unsigned(&ignored);
    }

    size_t Position() const { return pos_; }

private:
    const char* data_;
    size_t size_;
    size_t pos_;
};

// The added terminator makes a zero length a valid empty string, so null means only that memory
// ran out.
char* CopyBytes(const char* bytes, size_t length)
{
    auto* copy = static_cast<char*>(malloc(length + 1));
    if (copy != nullptr) {
        memcpy(copy, bytes, length);
        copy[length] = '\0';
    }
    return copy;
}

// {first, copies of rest..., null}; null when memory runs out.
char** PrependCopy(const char* first, char* const* rest)
{
    // Counts first as well: with two strings in rest it stops at 3, and the array gets 4 slots,
    // the last staying null.
    int count = 1;
    while (rest[count - 1] != nullptr) {
        ++count;
    }
    auto** all = static_cast<char**>(calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (all == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        const char* source = i == 0 ? first : rest[i - 1];
        all[i] = CopyBytes(source, strlen(source));
        if (all[i] == nullptr) {
            FreeStringArray(all);
            return nullptr;
        }
    }
    return all;
}

} // namespace

bool ParseProcStat(const char* data, size_t size, ProcStatTimes* times)
{
    // Scans backwards because a name may itself contain ')'. In "7 (a) b) S 1" the scan stops just
    // after the second ')', and the state "S" is read as field 3.
    size_t afterName = size;
    while (afterName > 0 && data[afterName - 1] != ')') {
        --afterName;
    }
    if (afterName == 0) {
        return false;
    }
    FieldReader reader(data, size, afterName);
    // Filled locally, so *times stays untouched unless all fields up to 22 parse.
    ProcStatTimes parsed;
    for (int field = kStateField; field <= kStartField; ++field) {
        if (!reader.SkipBlanks()) {
            return false;
        }
        bool ok;
        switch (field) {
            case kStateField: ok = reader.Token(); break;
            case kUserField: ok = reader.Unsigned(&parsed.userTicks); break;
            case kSystemField: ok = reader.Unsigned(&parsed.systemTicks); break;
            case kStartField: ok = reader.Unsigned(&parsed.startTicks); break;
            // The fields in between are only checked and skipped; some, such as the terminal's
            // process group, can be -1, hence the sign.
            default: ok = reader.Signed(); break;
        }
        if (!ok) {
            return false;
        }
    }
    *times = parsed;
    return true;
}

bool ParseBootTime(const char* data, size_t size, int64_t* seconds)
{
    static constexpr char kKey[] = "btime";
    constexpr size_t kKeyLength = sizeof kKey - 1;
    size_t line = 0;
    while (line < size) {
        const void* newline = memchr(data + line, '\n', size - line);
        size_t end = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - data) : size;
        // The line must be longer than the key, so a bare "btime" is passed over. The comparison
        // stays inside the line because the length is tested first.
        if (end - line > kKeyLength && memcmp(data + line, kKey, kKeyLength) == 0) {
            FieldReader reader(data, end, line + kKeyLength);
            uint64_t value = 0;
            if (reader.SkipBlanks() && reader.Unsigned(&value) &&
                value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 1000)) {
                *seconds = static_cast<int64_t>(value);
                return true;
            }
            return false;
        }
        // With no newline left, end is size and this steps past it, ending the loop.
        line = end + 1;
    }
    return false;
}

int64_t TicksToMilliseconds(uint64_t ticks, long ticksPerSecond)
{
    if (ticksPerSecond <= 0) {
        return -1;
    }
    // Dividing as doubles keeps the fraction: 250 ticks at 100 per second give 2.5, then 2500.
    // Large tick counts lose precision, as a double holds 53 significant bits.
    double milliseconds = static_cast<double>(ticks) / static_cast<double>(ticksPerSecond) * 1000;
    // 2^63 is the first double that int64_t cannot hold.
    if (!(milliseconds < 9223372036854775808.0)) {
        return -1;
    }
    return static_cast<int64_t>(milliseconds);
}

bool NextNulEntry(const char* data, size_t size, size_t* pos, size_t* offset, size_t* length)
{
    // For "A=1\0B=2\0\0C" the position goes 0, 4, 8 and stops there at the empty entry, so "C" is
    // not reached.
    if (*pos >= size || data[*pos] == '\0') {
        return false;
    }
    const void* zero = memchr(data + *pos, '\0', size - *pos);
    if (zero == nullptr) {
        return false;
    }
    *offset = *pos;
    *length = static_cast<size_t>(static_cast<const char*>(zero) - data) - *pos;
    *pos += *length + 1;
    return true;
}

char** NulEntriesToArray(const char* data, size_t size)
{
    size_t count = 0;
    size_t offset;
    size_t length;
    for (size_t pos = 0; NextNulEntry(data, size, &pos, &offset, &length);) {
        ++count;
    }
    auto** array = static_cast<char**>(calloc(count + 1, sizeof(char*)));
    if (array == nullptr) {
        return nullptr;
    }
    size_t index = 0;
    // Repeats the counting pass from the start over the same bytes, so index ends at count and the
    // extra slot stays null.
    for (size_t pos = 0; NextNulEntry(data, size, &pos, &offset, &length); ++index) {
        array[index] = CopyBytes(data + offset, length);
        if (array[index] == nullptr) {
            FreeStringArray(array);
            return nullptr;
        }
    }
    return array;
}

CommandLine SplitCommandLine(const char* data, size_t size)
{
    CommandLine line;
    // The final zero byte is what lets the strlen calls below run without a bound of their own.
    if (size == 0 || data[0] == '\0' || data[size - 1] != '\0') {
        return line;
    }
    size_t firstLength = strlen(data); // the last byte is zero, so this stays inside
    line.command = CopyBytes(data, firstLength);
    if (line.command == nullptr) {
        return line;
    }
    // One element per zero byte: the strings after the first, then the closing null.
    size_t zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        zeros += data[i] == '\0';
    }
    // "ls\0-l\0\0" has three zero bytes: the slots hold "-l", "" and the closing null. The first
    // string's zero byte pays for that null.
    line.arguments = static_cast<char**>(calloc(zeros, sizeof(char*)));
    if (line.arguments == nullptr) {
        return line;
    }
    size_t index = 0;
    for (size_t pos = firstLength + 1; pos < size; ++index) {
        size_t length = strlen(data + pos);
        line.arguments[index] = CopyBytes(data + pos, length);
        if (line.arguments[index] == nullptr) {
            FreeStringArray(line.arguments);
            line.arguments = nullptr;
            return line;
        }
        pos += length + 1;
    }
    // If this fails, command and arguments stay set and only commandLine is null, so the result
    // still has to be released.
    line.commandLine = PrependCopy(line.command, line.arguments);
    return line;
}

// The arrays hold their own copies, the first string included, so each part is freed separately.
// Resetting the fields leaves no pointers to released memory.
void FreeCommandLine(CommandLine* line)
{
    free(line->command);
    FreeStringArray(line->arguments);
    FreeStringArray(line->commandLine);
    *line = CommandLine{};
}

} // namespace Quorvel::Native
