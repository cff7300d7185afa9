// The metadata sections of a package image in header order, with their ELF and PE names, and
// the link symbols of the 40 header words. The header object, the image reader and the tests
// all take them from these two tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VorneRuntime {

// X(id, ELF section, PE section). Each section has a start and a size word in the header
// (QV_HEADER_WORDS), except section 0, which records only the span of all metadata sections,
// and section 1, which records only its start.
#define QV_METADATA_SECTIONS(X)                                  \
    X(Header, ".qvmetadata.rw.header", ".header")                \
    X(SdkVersion, ".qvmetadata.sdk.version", ".qvsdkv")          \
    X(MethodInfo, ".qvmetadata.methodinfo", ".qvmthd")           \
    X(GlobalInitFunc, ".qvmetadata.globalInitFunc", ".qvinitF")  \
    X(StringPoolDict, ".qvmetadata.stringpooldict", ".qvspdct")  \
    X(StringPool, ".qvmetadata.stringpool", ".qvsp")             \
    X(StackMap, ".qvmetadata.stackmap", ".qvsm")                 \
    X(GCTib, ".qvmetadata.gctib", ".qvgctib")                    \
    X(GCRoots, ".qvmetadata.gcroots", ".qvgcrts")                \
    X(TypeTemplate, ".qvmetadata.typetemplate", ".qvtt")         \
    X(TypeInfo, ".qvmetadata.typeinfo", ".qvti")                 \
    X(TypeFields, ".qvmetadata.type.fields", ".qvfield")         \
    X(MTable, ".qvmetadata.mtable", ".qvmtbl")                   \
    X(InnerTypeExtensions, ".qvmetadata.innerty.eds", ".qvinty") \
    X(OuterTypeExtensions, ".qvmetadata.outerty.eds", ".qvouty") \
    X(StaticGITable, ".qvmetadata.static.generic.ti", ".qvsgt")  \
    X(GCFlags, ".qvmetadata.gcflags", ".qvgcflg")                \
    X(ReflectPkgInfo, ".qvmetadata.reflect.pkginfo", ".qvrflp")  \
    X(ReflectGV, ".qvmetadata.reflect.gv", ".qvrflv")            \
    X(ReflectGI, ".qvmetadata.reflect.generic.ti", ".qvrflg")    \
    X(TypeExt, ".qvmetadata.type.ext", ".qvtpe")

enum class MetadataSection : uint32_t {
#define QV_SECTION_ID(id, elf, pe) id,
    QV_METADATA_SECTIONS(QV_SECTION_ID)
#undef QV_SECTION_ID
};

inline constexpr size_t kMetadataSectionCount = 21;
inline constexpr size_t kHeaderWordCount = 40;

struct MetadataSectionName {
    MetadataSection id;
    const char* elfName;
    const char* peName;
};

inline constexpr MetadataSectionName kMetadataSections[] = {
#define QV_SECTION_NAME(id, elf, pe) {MetadataSection::id, elf, pe},
    QV_METADATA_SECTIONS(QV_SECTION_NAME)
#undef QV_SECTION_NAME
};
static_assert(sizeof(kMetadataSections) / sizeof(kMetadataSections[0]) == kMetadataSectionCount);

// The 40 header words in order: what section each describes and whether it is a start or a size.
// clang-format off
#define QV_HEADER_WORDS(X)                                                                       \
    X(__QVMetaDataSize) X(__QVSDKVersion)                                                        \
    X(__QVMethodInfo) X(__QVMethodInfoSize)                                                      \
    X(__QVGlobalInitFunc) X(__QVGlobalInitFuncSize)                                              \
    X(__QVStringPoolDict) X(__QVStringPoolDictSize)                                              \
    X(__QVStringPool) X(__QVStringPoolSize)                                                      \
    X(__QVStackMap) X(__QVStackMapSize)                                                          \
    X(__QVGCTib) X(__QVGCTibSize)                                                                \
    X(__QVGCRoots) X(__QVGCRootsSize)                                                            \
    X(__QVTypeTemplate) X(__QVTypeTemplateSize)                                                  \
    X(__QVTypeInfo) X(__QVTypeInfoSize)                                                          \
    X(__QVTypeFields) X(__QVTypeFieldsSize)                                                      \
    X(__QVMTable) X(__QVMTableSize)                                                              \
    X(__QVInnerTypeExtensions) X(__QVInnerTypeExtensionsSize)                                    \
    X(__QVOuterTypeExtensions) X(__QVOuterTypeExtensionsSize)                                    \
    X(__QVStaticGITable) X(__QVStaticGITableSize)                                                \
    X(__QVGCFlags) X(__QVGCFlagsSize)                                                            \
    X(__QVReflectPkgInfo) X(__QVGCReflectPkgInfoSize)                                            \
    X(__QVReflectGV) X(__QVReflectGVSize)                                                        \
    X(__QVReflectGI) X(__QVReflectGISize)                                                        \
    X(__QVTypeExt) X(__QVTypeExtSize)
// clang-format on

inline constexpr const char* kHeaderWordSymbols[] = {
#define QV_HEADER_WORD_NAME(sym) #sym,
    QV_HEADER_WORDS(QV_HEADER_WORD_NAME)
#undef QV_HEADER_WORD_NAME
};
static_assert(sizeof(kHeaderWordSymbols) / sizeof(kHeaderWordSymbols[0]) == kHeaderWordCount);

// Header word that holds a section's start, or -1 (section 0 has none).
constexpr int StartWordOf(MetadataSection s)
{
    const auto i = static_cast<int>(s);
    return i == 0 ? -1 : i == 1 ? 1 : 2 * i - 2;
}

// Header word that holds a section's size, or -1 (section 1 has none; section 0's size word
// is the span of all metadata sections).
constexpr int SizeWordOf(MetadataSection s)
{
    const auto i = static_cast<int>(s);
    return i == 0 ? 0 : i == 1 ? -1 : 2 * i - 1;
}

static_assert(StartWordOf(MetadataSection::MethodInfo) == 2);
static_assert(SizeWordOf(MetadataSection::MethodInfo) == 3);
static_assert(StartWordOf(MetadataSection::TypeExt) == 38);
static_assert(SizeWordOf(MetadataSection::TypeExt) == 39);

} // namespace VorneRuntime
