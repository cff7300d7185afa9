// A synthetic package library with every metadata section of a package image: method-info
// words in front of two functions, their MethodInfo records, a string pool, a GC bitmap, GC
// roots, a type template, two type infos, an mtable entry with its extension lists, a
// PackageInfo with type, template, function and global entries, and an initialiser that follows
// the package initialiser protocol. Records with self-relative words are written in assembly,
// the others in C++ with the runtime's record types.
#include <cstdint>

#include "runtime/src/entry_points.h"
#include "runtime/src/image_records.h"
#include "runtime/src/package_info.h"
#include "runtime/src/type_info.h"

#define QV_SYNTHETIC_API extern "C" __attribute__((visibility("default")))
#define QV_SECTION(name) __attribute__((section(name), used))

using namespace VorneRuntime;

extern "C" {
extern char __QVMetadataStart[] __attribute__((visibility("hidden")));

// ---- Code: two functions, each preceded by its method-info word ----
#if defined(__x86_64__)
#define QV_ADD_BODY "\tlea (%rdi,%rsi), %rax\n\tret\n"
#define QV_TWICE_BODY "\tlea (%rdi,%rdi), %rax\n\tret\n"
#elif defined(__aarch64__)
#define QV_ADD_BODY "\tadd x0, x0, x1\n\tret\n"
#define QV_TWICE_BODY "\tadd x0, x0, x0\n\tret\n"
#elif defined(__arm__)
#define QV_ADD_BODY "\tadd r0, r0, r1\n\tbx lr\n"
#define QV_TWICE_BODY "\tadd r0, r0, r0\n\tbx lr\n"
#else
#error "no synthetic code for this target"
#endif

#define QV_FUNCTION_WITH_WORD(name, info, body) \
    "\t.balign 8\n"                             \
    "\t.long " info " - .\n"                    \
    "\t.globl " name "\n"                       \
    "\t.type " name ", %function\n" name ":\n" body "\t.size " name ", . - " name "\n"

asm("\t.pushsection .text\n"
#if defined(__arm__)
    "\t.arm\n"
#endif
    QV_FUNCTION_WITH_WORD("QvSynthetic_Add", "qvSyntheticAddInfo", QV_ADD_BODY)
        QV_FUNCTION_WITH_WORD("QvSynthetic_Twice", "qvSyntheticTwiceInfo", QV_TWICE_BODY)
#if defined(__thumb__)
            "\t.thumb\n" // back to the compiler's instruction set
#endif
            "\t.popsection\n");

intptr_t QvSynthetic_Add(intptr_t a, intptr_t b);
intptr_t QvSynthetic_Twice(intptr_t a);

// ---- MethodInfo records, string pool and dictionary, stack maps ----
// MethodInfo: stackMap S, codeSize, name S, directory S, fileName S, stringPoolDict S,
// exceptionTable S (0: no landing pads).
#define QV_METHOD_INFO(label, stackMap, name)  \
    label ":\n"                                \
          "\t.long " stackMap " - .\n"         \
          "\t.long 8\n"                        \
          "\t.long " name " - .\n"             \
          "\t.long qvSyntheticDirectory - .\n" \
          "\t.long qvSyntheticFile - .\n"      \
          "\t.long qvSyntheticDict - .\n"      \
          "\t.long 0\n"

asm("\t.pushsection .qvmetadata.methodinfo,\"aw\"\n"
    "\t.balign 4\n" QV_METHOD_INFO("qvSyntheticAddInfo", "qvSyntheticAddStackMap", "qvSyntheticAddName")
        QV_METHOD_INFO("qvSyntheticTwiceInfo", "qvSyntheticTwiceStackMap", "qvSyntheticTwiceName")
    // Dictionary: u8 1, u32 token count, u32 8, tokens ended by ',', final 0.
    "\t.section .qvmetadata.stringpooldict,\"aw\"\n"
    "qvSyntheticDict:\n"
    "\t.byte 1\n"
    "\t.long 5\n"
    "\t.long 8\n"
    "\t.ascii \"_QN,3add,5twice,std/synthetic,shapes.qv,\"\n"
    "\t.byte 0\n"
    // Names as ULEB128 token numbers ended by 0.
    "\t.section .qvmetadata.stringpool,\"aw\"\n"
    "qvSyntheticAddName:\n\t.byte 1, 2, 0\n"
    "qvSyntheticTwiceName:\n\t.byte 1, 3, 0\n"
    "qvSyntheticDirectory:\n\t.byte 4, 0\n"
    "qvSyntheticFile:\n\t.byte 5, 0\n"
    "\t.section .qvmetadata.stackmap,\"aw\"\n"
    "qvSyntheticAddStackMap:\n\t.byte 0, 0, 0, 0\n"
    "qvSyntheticTwiceStackMap:\n\t.byte 0, 0, 0, 0\n"
    "\t.popsection\n");

// ---- Types ----
QV_SECTION(".qvmetadata.type.fields") char qvPointName[] = "synthetic:Point";
QV_SECTION(".qvmetadata.type.fields") char qvLineName[] = "synthetic:Line";
QV_SECTION(".qvmetadata.type.fields") char qvBoxName[] = "Box";
QV_SECTION(".qvmetadata.type.fields") char qvShapeName[] = "synthetic:Shape";
QV_SECTION(".qvmetadata.type.fields") uint32_t qvLineFieldOffsets[] = {0, 8};

QV_SECTION(".qvmetadata.gctib") GCBitmapRecord<1> qvLineBitmap = {{1}, {0x03}};

extern TypeInfo qvPointTi;
extern TypeInfo qvLineTi;
extern TypeInfo qvShapeTi;
QV_SECTION(".qvmetadata.type.fields") TypeInfo* qvLineFieldTypes[] = {&qvPointTi, &qvPointTi};

TypeInfo* QvSyntheticBoxField0(uint32_t, TypeInfo* const* typeArguments)
{
    return typeArguments[0];
}
QV_SECTION(".qvmetadata.type.fields") FieldTypeFunction qvBoxFieldFunctions[] = {&QvSyntheticBoxField0};

QV_SECTION(".qvmetadata.typetemplate")
TypeTemplate qvBoxTt = {
    .name = qvBoxName,
    .kind = TypeKind::Class,
    .fieldCount = 1,
    .typeParameterCount = 1,
    .fieldTypeFunctions = qvBoxFieldFunctions,
    .marker = kTypeTemplateMarker,
};

intptr_t QvSyntheticPointArea(void*)
{
    return 0;
}
QV_SECTION(".qvmetadata.mtable") void* qvPointShapeFunctions[] = {reinterpret_cast<void*>(&QvSyntheticPointArea)};
QV_SECTION(".qvmetadata.mtable")
MTableEntry qvPointShapeEntry = {
    0, 0x01, 0x81, 1, &qvPointTi, &qvShapeTi, nullptr, qvPointShapeFunctions, 0, 0,
};
QV_SECTION(".qvmetadata.innerty.eds") MTableEntry* qvInnerExtensions[] = {&qvPointShapeEntry, nullptr};

QV_SECTION(".qvmetadata.typeinfo")
TypeInfo qvPointTi = {
    .name = qvPointName,
    .kind = TypeKind::Class,
    .size = 16,
    .alignment = 0x80000008u,
    .extensions = qvInnerExtensions,
};
QV_SECTION(".qvmetadata.typeinfo")
TypeInfo qvLineTi = {
    .name = qvLineName,
    .kind = TypeKind::Class,
    .fieldCount = 2,
    .size = 16,
    .gcBitmap = {.record = &qvLineBitmap.header},
    .alignment = 0x80000008u,
    .fieldOffsets = qvLineFieldOffsets,
    .fieldTypes = qvLineFieldTypes,
    .super = &qvPointTi,
};
QV_SECTION(".qvmetadata.typeinfo")
TypeInfo qvShapeTi = {
    .name = qvShapeName,
    .kind = TypeKind::Interface,
    .alignment = 0x80000008u,
};
QV_SECTION(".qvmetadata.type.ext") TypeExtRecord qvLineExt = {&qvLineTi, {}};

// ---- Globals, GC roots and GC flags ----
__attribute__((visibility("default"))) void* qvSyntheticGlobalRef = nullptr;
QV_SECTION(".qvmetadata.gcroots") void** qvRoots[] = {&qvSyntheticGlobalRef};
QV_SECTION(".qvmetadata.gcflags") uint8_t qvGcFlags[3] = {0x01, 0x01, 0x00};

// ---- Reflection records and the PackageInfo ----
QV_SECTION(".qvmetadata.reflect.gv") char qvAddReflect[] = "add.reflectStr";
QV_SECTION(".qvmetadata.reflect.gv") char qvGlobalReflect[] = "globalRef.reflectStr";
QV_SECTION(".qvmetadata.reflect.gv") char qvModuleName[] = "std";
QV_SECTION(".qvmetadata.reflect.gv") char qvPackageName[] = "std.synthetic";
QV_SECTION(".qvmetadata.reflect.gv") char qvThirdName[] = "NullString";
QV_SECTION(".qvmetadata.reflect.generic.ti") uintptr_t qvGenericReflect[2] = {0, 0};

// PackageInfo: next A; counts 2 type infos, 1 template, 2 functions; further counts; S names;
// two reserved words; entries.
#if QV_IMAGE_32BIT
#define QV_FURTHER_COUNTS "\t.long 0, 0, 0, 0\n"
#else
#define QV_FURTHER_COUNTS "\t.long 0, 0, 0\n"
#endif
asm("\t.pushsection .qvmetadata.reflect.pkginfo,\"aw\"\n"
    "\t.balign 8\n"
    "\t.globl std_synthetic.packageInfo\n"
    "std_synthetic.packageInfo:\n"
    "\t.dc.a 0\n"
    "\t.long 2, 1, 2\n" QV_FURTHER_COUNTS "\t.dc.a qvModuleName - .\n"
    "\t.dc.a qvPackageName - .\n"
    "\t.dc.a qvThirdName - .\n"
    "\t.dc.a 0, 0\n"
    "\t.dc.a qvPointTi, qvLineTi\n"
    "\t.dc.a qvBoxTt\n"
    "\t.dc.a qvAddReflect - .\n"
    "\t.dc.a 0\n"
    "\t.dc.a qvGlobalReflect - .\n"
    // Extension entries of imported types and statically instantiated generics (S words).
    "\t.section .qvmetadata.outerty.eds,\"aw\"\n"
    "\t.long qvPointShapeEntry - .\n"
    "\t.section .qvmetadata.static.generic.ti,\"aw\"\n"
    "\t.long qvLineTi - .\n"
    "\t.popsection\n");

// ---- SDK version and the initialisers ----
QV_SECTION(".qvmetadata.sdk.version") const char* qvSdkVersion = "1.3.0-alpha.06";

int qvInitRuns = 0;
int qvInitialised = 0;

// The package initialiser: once per (re)initialisation, prepares the image and then runs the
// file initialiser.
__attribute__((section(".qvinit_function"))) void _QGPsyiiHv()
{
    if (qvInitialised != 0) {
        return;
    }
    qvInitialised = 1;
    ++qvInitRuns;
    QV_VRT_PreInitializePackage(__QVMetadataStart);
    qvSyntheticGlobalRef = &qvPointTi; // the file initialiser
}
QV_SECTION(".qvmetadata.globalInitFunc") void (*qvGlobalInit)() = &_QGPsyiiHv;

QV_SYNTHETIC_API int QvSynthetic_InitRuns()
{
    return qvInitRuns;
}
QV_SYNTHETIC_API const void* QvSynthetic_Header()
{
    return __QVMetadataStart;
}

} // extern "C"
