/* StructureString: a byte string that a native function hands to package code, two words in C
 * layout. The receiver owns both the record and buffer and frees buffer first, then the record,
 * with free(). Plain C so that the package side's declaration can include it. */
#ifndef QUORVEL_STD_NATIVE_STRUCTURE_STRING_H
#define QUORVEL_STD_NATIVE_STRUCTURE_STRING_H

#include <stddef.h>
#include <stdint.h>

typedef struct StructureString {
    uint8_t* buffer; /* the bytes; readers go by length, a terminator is not guaranteed */
    size_t length;   /* number of bytes in buffer that hold data */
} StructureString;

#ifdef __cplusplus
static_assert(sizeof(StructureString) == 2 * sizeof(void*), "StructureString is two words");
#else
_Static_assert(sizeof(StructureString) == 2 * sizeof(void*), "StructureString is two words");
#endif

#endif
