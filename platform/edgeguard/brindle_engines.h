// The engines behind libedgeguard's front ends: formatting, scanning and clearing the
// destinations a scan format names. Internal to the library (not exported).
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// BrindleVsnprintfImpl result when the text did not fit (dest holds the cut text).
#define BRINDLE_PRINT_TRUNCATED (-2)
// Any other failure of a formatting engine (format refused or C library error).
#define BRINDLE_PRINT_ERROR (-1)

// Scanning engine results below zero.
#define BRINDLE_SCAN_EOF (-1)          // input ended before the first conversion
#define BRINDLE_SCAN_BAD_FORMAT (-2)   // conversion refused or malformed
#define BRINDLE_SCAN_BAD_ARGUMENT (-3) // null destination pointer, or unknown source kind

// Kinds of input source.
#define BRINDLE_SOURCE_STRING 1
#define BRINDLE_SOURCE_STREAM 2
#define BRINDLE_SOURCE_STDIN 4

// Input source of a scan. The caller sets kind and what it carries; every other field
// starts at zero and is the engine's reading state.
typedef struct BrindleInputSource {
    int kind;
    const void* text; // kind 1: start of the text
    size_t textBytes; // kind 1: its length in bytes
    FILE* stream;     // kinds 2 and 4
    size_t position;  // kind 1: bytes consumed
    size_t consumed;  // characters consumed by the scan
    wint_t pending;   // kinds 2 and 4: a character read but not consumed
    int hasPending;
    int ended; // the source reported end of input or an error
} BrindleInputSource;

int BrindleVsnprintfImpl(char* dest, size_t capacity, const char* format, va_list argList);
int BrindleVswprintfImpl(wchar_t* dest, size_t capacity, const wchar_t* format, va_list argList);
int BrindleInputS(BrindleInputSource* source, const char* format, va_list argList);
int BrindleInputSW(BrindleInputSource* source, const wchar_t* format, va_list argList);
void BrindleClearDestBuf(const char* buffer, const char* format, va_list argList);
void BrindleClearDestBufW(const wchar_t* buffer, const wchar_t* format, va_list argList);

#ifdef __cplusplus
}
#endif
