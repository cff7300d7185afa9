// Regular expressions over PCRE2: a match context with the two limits for each call.
#include "std/native/regex_match.h"

#include <cstdlib>

namespace {

// Wraps PCRE2 behind functions that allocate small records for results and pass PCRE2's own
// objects through as pointers. Compiled code comes first, match data is made from it, and both
// then go into match or count calls, which leave the capture offsets in the match data. RegexMatch
// and RegexCount build a MatchContext for each call, and its limits apply to each match attempt
// separately, not to a count as a whole.
constexpr int32_t kNoErrorStored = INT32_MIN;
constexpr size_t kErrorTextSize = 256;

class MatchContext {
public:
    // A failed creation leaves context_ null and sets no limits, so users must test get() first:
    // PCRE2 would take a null context as its default limits.
    explicit MatchContext(pcre2_general_context_8* general) : context_(pcre2_match_context_create_8(general))
    {
        if (context_ != nullptr) {
            pcre2_set_match_limit_8(context_, QV_REGEX_MATCH_LIMIT);
            pcre2_set_depth_limit_8(context_, QV_REGEX_DEPTH_LIMIT);
        }
    }
    ~MatchContext() { pcre2_match_context_free_8(context_); }
    // A copy would free the same context twice.
    MatchContext(const MatchContext&) = delete;
    MatchContext& operator=(const MatchContext&) = delete;
    pcre2_match_context_8* get() const { return context_; }

private:
    pcre2_match_context_8* context_;
};

bool IsUtf(const pcre2_code_8* code)
{
    uint32_t options = 0;
    // ALLOPTIONS also covers options set inside the pattern, such as a leading (*UTF), which the
    // compile options alone would miss.
    return pcre2_pattern_info_8(code, PCRE2_INFO_ALLOPTIONS, &options) == 0 && (options & PCRE2_UTF) != 0;
}

// Where the next match starts after an empty one at offset: one byte on, or in UTF mode one
// character on (PCRE2 refuses a start inside a character).
PCRE2_SIZE NextStart(const uint8_t* subject, PCRE2_SIZE length, PCRE2_SIZE offset, bool utf)
{
    PCRE2_SIZE next = offset + 1;
    // Bytes of the form 10xxxxxx continue a character. For C3 A9 at offset 0, next is 1, A9 is
    // skipped and the result is 2. An offset equal to length gives length + 1, which PCRE2 refuses
    // as a start.
    while (utf && next < length && (subject[next] & 0xC0) == 0x80) {
        ++next;
    }
    return next;
}

} // namespace

namespace Quorvel::Native {

int64_t RegexMatch(pcre2_general_context_8* general, pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length,
                   PCRE2_SIZE startOffset, pcre2_match_data_8* matchData)
{
    MatchContext context(general);
    if (context.get() == nullptr) {
        return PCRE2_ERROR_NOMEMORY;
    }
    return pcre2_match_8(code, subject, length, startOffset, 0, matchData, context.get());
}

int64_t RegexCount(pcre2_general_context_8* general, pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length,
                   PCRE2_SIZE startOffset, PCRE2_SIZE limit, pcre2_match_data_8* matchData)
{
    MatchContext context(general);
    if (context.get() == nullptr) {
        return PCRE2_ERROR_NOMEMORY;
    }
    if (startOffset > limit) {
        return 0;
    }
    // A null code is left to pcre2_match, whose error ends the loop with a count of 0.
    bool utf = code != nullptr && IsUtf(code);
    int64_t count = 0;
    int result = 0;
    PCRE2_SIZE offset = startOffset;
    for (;;) {
        result = pcre2_match_8(code, subject, length, offset, 0, matchData, context.get());
        // No match and errors both end the loop; result is kept to tell them apart below.
        if (result < 1) {
            break;
        }
        ++count;
        PCRE2_SIZE end = pcre2_get_ovector_pointer_8(matchData)[1];
        // next is greater than offset on either branch, so the loop advances. For a* on "baa" with
        // limit 3, the ends 0, 3 and 3 give the next offsets 1, 3 and 4, and the count is 3.
        PCRE2_SIZE next = end > offset ? end : NextStart(subject, length, offset, utf);
        if (next > limit) {
            break;
        }
        offset = next;
    }
    // Hitting a limit discards the count, since the matches that remain are unknown; after other
    // results the count so far stands.
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT) {
        return result;
    }
    return count;
}

} // namespace Quorvel::Native

RegexCompileResult* QV_REGEX_Compile(const char* pattern, uint32_t options)
{
    auto* result = static_cast<RegexCompileResult*>(malloc(sizeof(RegexCompileResult)));
    if (result == nullptr) {
        return nullptr;
    }
    // This value reaches the caller unless PCRE2 overwrites it.
    int errorCode = kNoErrorStored;
    PCRE2_SIZE errorOffset = 0;
    result->code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern), PCRE2_ZERO_TERMINATED, options, &errorCode,
                                   &errorOffset, nullptr);
    result->errorCode = errorCode;
    result->errorOffset = errorOffset;
    return result;
}

pcre2_match_data_8* QV_REGEX_CreateMatchData(pcre2_code_8* code)
{
    // Sizing from the pattern gives the vector room for each of its capture groups.
    return code == nullptr ? nullptr : pcre2_match_data_create_from_pattern_8(code, nullptr);
}

int64_t QV_REGEX_Match(pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length, PCRE2_SIZE startOffset,
                       pcre2_match_data_8* matchData)
{
    return Quorvel::Native::RegexMatch(nullptr, code, subject, length, startOffset, matchData);
}

int64_t QV_REGEX_Count(pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length, PCRE2_SIZE startOffset,
                       PCRE2_SIZE limit, pcre2_match_data_8* matchData)
{
    return Quorvel::Native::RegexCount(nullptr, code, subject, length, startOffset, limit, matchData);
}

PCRE2_SIZE* QV_REGEX_GetOvector(pcre2_match_data_8* matchData)
{
    // The vector lies inside matchData: the next match overwrites it and freeing matchData ends
    // it.
    return matchData == nullptr ? nullptr : pcre2_get_ovector_pointer_8(matchData);
}

char* QV_REGEX_GetErrorMsg(int32_t errorCode)
{
    auto* text = static_cast<char*>(calloc(1, kErrorTextSize));
    if (text != nullptr) {
        // Where PCRE2 has no text for the code, the zero fill leaves a terminated string.
        pcre2_get_error_message_8(errorCode, reinterpret_cast<PCRE2_UCHAR8*>(text), kErrorTextSize);
    }
    return text;
}

RegexNameTableInfo* QV_REGEX_GetNameTableInfo(pcre2_code_8* code)
{
    auto* info = static_cast<RegexNameTableInfo*>(calloc(1, sizeof(RegexNameTableInfo)));
    // A null code yields a zeroed record, so its count of 0 tells the caller not to read the
    // table.
    if (info == nullptr || code == nullptr) {
        return info;
    }
    pcre2_pattern_info_8(code, PCRE2_INFO_NAMECOUNT, &info->nameCount);
    pcre2_pattern_info_8(code, PCRE2_INFO_NAMEENTRYSIZE, &info->nameEntrySize);
    // This points into the compiled code and must not be used after QV_REGEX_FreeCode.
    pcre2_pattern_info_8(code, PCRE2_INFO_NAMETABLE, &info->nameTable);
    return info;
}

void QV_REGEX_FreeCode(pcre2_code_8* code)
{
    pcre2_code_free_8(code);
}

void QV_REGEX_FreeMatchData(pcre2_match_data_8* matchData)
{
    pcre2_match_data_free_8(matchData);
}
