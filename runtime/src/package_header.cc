// The image header of a package library and its load and unload hooks. Compiled into every
// package library by qv_package_image() (cmake/QvPackageImage.cmake), never into the runtime,
// hence not a .cpp file of this folder's runtime glob.
//
// The 40 header words are 32-bit absolute relocations against the __QV* symbols that
// runtime/src/package_image.ld defines as absolute symbols: the link stores their link-time
// values and no dynamic relocation is needed, also in a 64-bit shared object. The symbols are
// made hidden here so that no package library exports them.
#include "runtime/src/entry_points.h"
#include "runtime/src/package_sections.h"

#define QV_HEADER_WORD_ASM(sym) "\t.hidden " #sym "\n\t.long " #sym "\n"

asm("\t.pushsection .qvmetadata.rw.header,\"aw\"\n"
    "\t.balign 4\n"
    "\t.long 0x12345678, 0x80000000, 0\n" QV_HEADER_WORDS(QV_HEADER_WORD_ASM) "\t.popsection\n");

#undef QV_HEADER_WORD_ASM

extern "C" {

// Defined by the linker script at the start of .qvmetadata.rw.header.
extern char __QVMetadataStart[] __attribute__((visibility("hidden")));

__attribute__((visibility("hidden"), used)) void __QV_Init_Start()
{
    (void)VRT_LibraryOnLoad(__QVMetadataStart, 1);
}

__attribute__((visibility("hidden"), used)) void __QV_Fini_End()
{
    VRT_LibraryUnLoad(__QVMetadataStart);
}

} // extern "C"

// The first constructor and the last destructor of the library.
__attribute__((section(".init_array.0"), used)) static void (*qvInitStartEntry)() = __QV_Init_Start;
__attribute__((section(".fini_array.0"), used)) static void (*qvFiniEndEntry)() = __QV_Fini_End;
