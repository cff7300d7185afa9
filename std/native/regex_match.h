// Regular expressions of the standard library over PCRE2 (8-bit code units): compile, match
// data, matches under fixed resource limits, counting successive matches, the capture vector,
// the named-group table and error texts. The package holds the PCRE2 objects as opaque
// pointers and hands each back to its free function.
#pragma once

#include <cstdint>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include "std/native/native_api.h"

// Malloc'd by QV_REGEX_Compile; the caller frees it with free and the code with
// QV_REGEX_FreeCode.
struct RegexCompileResult {
    pcre2_code_8* code;     // null when the pattern did not compile
    int32_t errorCode;      // PCRE2's code; 0x80000000 when PCRE2 stored none
    PCRE2_SIZE errorOffset; // where in the pattern compilation failed
};

// Malloc'd by QV_REGEX_GetNameTableInfo, freed with free; the table belongs to the pattern.
struct RegexNameTableInfo {
    uint32_t nameCount;
    uint32_t nameEntrySize;
    PCRE2_SPTR8 nameTable;
};

// The limits of every match: match-function calls and backtracking depth.
inline constexpr uint32_t QV_REGEX_MATCH_LIMIT = 10000000;
inline constexpr uint32_t QV_REGEX_DEPTH_LIMIT = 1000000;

// pattern is zero-terminated; options are PCRE2 compile options. Null only when the record
// cannot be allocated.
QV_STD_NATIVE_API RegexCompileResult* QV_REGEX_Compile(const char* pattern, uint32_t options);
QV_STD_NATIVE_API pcre2_match_data_8* QV_REGEX_CreateMatchData(pcre2_code_8* code);
// pcre2_match's result (pairs captured + 1, or a negative PCRE2 code), or -48 when the match
// context cannot be made.
QV_STD_NATIVE_API int64_t QV_REGEX_Match(pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length,
                                         PCRE2_SIZE startOffset, pcre2_match_data_8* matchData);
// Successive matches from startOffset while they start at most at limit; after an empty match
// the next starts one character on (one byte without PCRE2_UTF). The count, or -47 / -53 when
// the last match hit the match or depth limit, or -48 when the match context cannot be made.
QV_STD_NATIVE_API int64_t QV_REGEX_Count(pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length,
                                         PCRE2_SIZE startOffset, PCRE2_SIZE limit, pcre2_match_data_8* matchData);
QV_STD_NATIVE_API PCRE2_SIZE* QV_REGEX_GetOvector(pcre2_match_data_8* matchData);
// A malloc'd 256-byte buffer with PCRE2's text for errorCode; null when out of memory.
QV_STD_NATIVE_API char* QV_REGEX_GetErrorMsg(int32_t errorCode);
QV_STD_NATIVE_API RegexNameTableInfo* QV_REGEX_GetNameTableInfo(pcre2_code_8* code);
QV_STD_NATIVE_API void QV_REGEX_FreeCode(pcre2_code_8* code);
QV_STD_NATIVE_API void QV_REGEX_FreeMatchData(pcre2_match_data_8* matchData);

namespace Quorvel::Native {

// Match and Count with the match context made from `general` (its allocator); null: PCRE2's.
int64_t RegexMatch(pcre2_general_context_8* general, pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length,
                   PCRE2_SIZE startOffset, pcre2_match_data_8* matchData);
int64_t RegexCount(pcre2_general_context_8* general, pcre2_code_8* code, const uint8_t* subject, PCRE2_SIZE length,
                   PCRE2_SIZE startOffset, PCRE2_SIZE limit, pcre2_match_data_8* matchData);

} // namespace Quorvel::Native
